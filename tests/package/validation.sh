#!/usr/bin/env bash
# The package as Debian's and the desktop's checkers see it: lintian with no error or warning
# (what remains is overridden in packaging/lintian-overrides, each with its reason), the desktop
# entry by desktop-file-validate and the AppStream metadata by appstreamcli, both clean.
#   validation.sh DEB
set -euo pipefail

deb="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

lintian_output="$(lintian --fail-on none "$deb" 2>&1 | grep -v '^running with root privileges' || true)"
if grep -E '^[EW]: ' <<< "$lintian_output"; then
  fail "lintian reports errors or warnings"
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch"

desktop="$scratch/usr/share/applications/com.zelaudio.zelpad.desktop"
desktop_output="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $desktop_output"
[ -z "$desktop_output" ] || fail "desktop-file-validate: $desktop_output"
grep -qx 'Categories=AudioVideo;Audio;Music;' "$desktop" || fail "the desktop entry is not in Audio/Music: $(grep Categories "$desktop")"
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
[ -x "$scratch/usr/bin/$exec_line" ] || fail "the desktop entry starts '$exec_line', which the package does not install in /usr/bin"
icon="$(sed -n 's/^Icon=//p' "$desktop")"
[ -f "$scratch/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon named $icon in the package"

metainfo="$scratch/usr/share/metainfo/com.zelaudio.zelpad.metainfo.xml"
appstream_output="$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1)" || fail "appstreamcli validate: $appstream_output"
if grep -E '^[EWI]: ' <<< "$appstream_output"; then
  fail "appstreamcli validate is not clean"
fi
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" || fail "the AppStream metadata does not launch the desktop entry"
grep -q '<image>.*/editor\.png</image>' "$metainfo" || fail "the AppStream metadata does not show the README's screenshot"

echo "package validation: PASS"
