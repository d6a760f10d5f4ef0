#!/usr/bin/env bash
# make install / make uninstall, system-wide and per user, into scratch folders:
# everything lands where hosts look for it, and uninstall leaves exactly what was there before.
#   install-uninstall.sh ARTEFACTS_DIR ZELPAD_BINARY
set -euo pipefail

artefacts="$1"
zelpad="$2"
install_script="$(dirname "$0")/../../scripts/install.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

expect_installed() {
  local vst3_dir="$1" lv2_dir="$2" bin_dir="$3"
  [ -f "$vst3_dir/ZEL PAD.vst3/Contents/x86_64-linux/ZEL PAD.so" ] || fail "no VST3 bundle in $vst3_dir"
  [ -f "$lv2_dir/ZEL PAD.lv2/manifest.ttl" ] || fail "no LV2 bundle in $lv2_dir"
  [ -x "$bin_dir/zelpad" ] || fail "no zelpad in $bin_dir"
  [ -x "$bin_dir/zelpad-standalone" ] || fail "no zelpad-standalone in $bin_dir"
  local writable
  writable="$(find "$vst3_dir/ZEL PAD.vst3" "$lv2_dir/ZEL PAD.lv2" -perm /222)"
  [ -z "$writable" ] || fail "the installed bundles are not read-only: $writable"
  LV2_PATH="$lv2_dir" lv2ls | grep -qx "urn:zelaudio:zelpad" || fail "lv2ls does not find the installed LV2 bundle"
  "$bin_dir/zelpad" info --plugin "$vst3_dir/ZEL PAD.vst3" | grep -q "ZEL PAD" || fail "the installed zelpad cannot load the installed VST3"
}

# System-wide into a prefix that does not exist yet: afterwards not even the prefix is left.
prefix="$scratch/usr/local"
bash "$install_script" install "$artefacts" "$zelpad" "$prefix" > /dev/null
expect_installed "$prefix/lib/vst3" "$prefix/lib/lv2" "$prefix/bin"
bash "$install_script" install "$artefacts" "$zelpad" "$prefix" > /dev/null # again, over itself
expect_installed "$prefix/lib/vst3" "$prefix/lib/lv2" "$prefix/bin"
bash "$install_script" uninstall "$prefix" > /dev/null
[ ! -e "$scratch/usr" ] || fail "uninstall left: $(find "$scratch/usr")"

# Per user, next to other plug-ins and programs that must survive.
home="$scratch/home"
mkdir -p "$home/.vst3/Other.vst3" "$home/.local/bin"
touch "$home/.local/bin/other-tool"
before="$(cd "$home" && find . | sort)"
said="$(HOME="$home" PATH="/usr/bin:/bin" bash "$install_script" install "$artefacts" "$zelpad")"
grep -q "$home/.local/bin is not on your PATH" <<< "$said" || fail "the install does not say that ~/.local/bin is not on PATH: $said"
expect_installed "$home/.vst3" "$home/.lv2" "$home/.local/bin"
HOME="$home" bash "$install_script" uninstall > /dev/null
after="$(cd "$home" && find . | sort)"
[ "$before" = "$after" ] || fail "uninstall changed the home folder: $(diff <(echo "$before") <(echo "$after") || true)"

echo "install and uninstall: PASS"
