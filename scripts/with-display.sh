#!/usr/bin/env bash
# Runs a command with an X display: the current one if there is one, otherwise a
# private Xvfb server that lives as long as the command.
#
#   with-display.sh COMMAND [ARGS...]
set -euo pipefail

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi

if ! command -v Xvfb >/dev/null; then
  echo "error: no X display and no Xvfb (install the xvfb package)" >&2
  exit 1
fi

display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    display=":$n"
    break
  fi
done
[ -n "$display" ] || { echo "error: no free X display number" >&2; exit 1; }

# -noreset: otherwise the server resets when xprop disconnects and forgets the atoms below.
Xvfb "$display" -noreset -screen 0 2560x1600x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true; wait $server 2>/dev/null || true' EXIT
export DISPLAY=$display

for _ in $(seq 1 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.05
done

# Without a window manager these atoms don't exist and JUCE fails with BadAtom
# the moment it shows a window; interning them is enough.
for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
            _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_STATE _NET_WM_STATE_HIDDEN; do
  xprop -root -f "$atom" 8s -set "$atom" 1
done

"$@"
