#!/usr/bin/env bash
# Ardour 7 (ardour7-lua, headless) loads ZEL PAD's presets on a MIDI track: a user preset zelpad
# wrote, one Ardour saved itself, and a factory program chosen on a fresh instance. Each load must
# return, so the Lua session runs under a timeout that fails the test instead of hanging the suite.
#   ardour-loads-presets.sh VST3_BUNDLE ZELPAD
# Runs in a scratch home (the test launcher's): the bundle, the presets and Ardour's caches go there.
set -euo pipefail

bundle="$1"
zelpad="$2"
here="$(cd "$(dirname "$0")" && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Ardour looks for VST3 bundles in ~/.vst3 and for their presets in ~/.vst3/presets/VENDOR/NAME.
mkdir -p "$HOME/.vst3"
ln -s "$bundle" "$HOME/.vst3/ZEL PAD.vst3"

# ardour7-lua reads only the plug-in cache that Ardour's scanner writes; it scans nothing itself.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$HOME/.vst3/ZEL PAD.vst3" \
  || fail "Ardour's VST3 scanner could not index the bundle"

"$zelpad" preset --plugin "$bundle" --name "Warm Drift" --param bright=0.2 --param motion=0.9 --param shimmer=0.7 \
  > /dev/null || fail "zelpad could not write the user preset"

# Ardour lists its dummy backend only when it runs from its source tree, which it tells by a theme
# path that names gtk2_ardour.
export ARDOUR_THEMES_PATH=/nonexistent/gtk2_ardour
export ZELPAD_SESSION_DIR="$HOME/session"
started=$(date +%s%N)
status=0
timeout --kill-after=10 60 ardour7-lua "$here/load-presets.lua" > "$HOME/ardour.log" 2>&1 || status=$?
elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
grep '^check' "$HOME/ardour.log" || true
[ "$status" -ne 124 ] && [ "$status" -ne 137 ] || fail "Ardour hung (stopped after ${elapsed} ms); its last lines: $(tail -5 "$HOME/ardour.log")"
[ "$status" -eq 0 ] || fail "ardour7-lua exited with $status: $(tail -5 "$HOME/ardour.log")"
if grep -q '^check .*: FAIL' "$HOME/ardour.log"; then
  fail "Ardour did not load every preset as saved"
fi
[ "$(grep -c '^check .*: ok' "$HOME/ardour.log")" -eq 3 ] || fail "the Lua session did not run every check: $(tail -5 "$HOME/ardour.log")"
echo "the whole Ardour session took ${elapsed} ms"
echo "ardour: PASS"
