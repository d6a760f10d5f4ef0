#!/usr/bin/env bash
# The package unpacked into a scratch folder works as installed: its zelpad renders sound through
# its own .vst3 and reads its own LV2 bundle, and every library its binaries need is found.
#   unpacked.sh DEB
set -euo pipefail

deb="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
zelpad="$root/usr/bin/zelpad"
vst3="$root/usr/lib/vst3/ZEL PAD.vst3"
lv2="$root/usr/lib/lv2/ZEL PAD.lv2"

while IFS= read -r -d '' binary; do
  missing="$(ldd "$binary" | grep 'not found' || true)"
  [ -z "$missing" ] || fail "$binary: $missing"
done < <(find "$root/usr/bin" "$root/usr/lib" -type f \( -name '*.so' -o -perm -u+x \) -print0)

"$zelpad" render --plugin "$vst3" --seconds 2 --note 60:100:0:48000 --out "$scratch/note.wav" > /dev/null 2> "$scratch/errors" \
  || fail "zelpad render through the unpacked .vst3: $(cat "$scratch/errors")"
peak="$(sox "$scratch/note.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')"
awk -v peak="$peak" 'BEGIN { exit !(peak > 0.01 && peak <= 1) }' || fail "the render through the unpacked .vst3 peaks at '$peak'"

info="$("$zelpad" info --plugin "$lv2" 2> "$scratch/errors")" || fail "zelpad info on the unpacked LV2 bundle: $(cat "$scratch/errors")"
grep -q "^ZEL PAD by ZEL Audio" <<< "$info" || fail "zelpad info does not read the unpacked LV2 bundle: $info"
for parameter in bright motion shimmer odd attack release space drive volume; do
  grep -Eq "^ +[0-9]+ +- +$parameter " <<< "$info" || fail "the unpacked LV2 bundle shows no parameter $parameter: $info"
done
grep -q "Living Pad" <<< "$info" || fail "the unpacked LV2 bundle shows no programs: $info"
LV2_PATH="$root/usr/lib/lv2" lv2ls | grep -qx "urn:zelaudio:zelpad" || fail "lv2ls does not find the unpacked LV2 bundle"

echo "unpacked package: PASS"
