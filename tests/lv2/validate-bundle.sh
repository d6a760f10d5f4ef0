#!/usr/bin/env bash
# lv2_validate over the built LV2 bundle's Turtle files, read together as hosts read them: no errors.
#   validate-bundle.sh BUNDLE_DIR
set -euo pipefail

bundle="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# lv2_validate splits its arguments at spaces: it reads the bundle through a link without any.
ln -s "$bundle" "$scratch/bundle.lv2"
cd "$scratch/bundle.lv2"
for expected in manifest.ttl dsp.ttl ui.ttl presets.ttl parameters.ttl; do
  [ -f "$expected" ] || fail "the bundle has no $expected"
done

files=(*.ttl)
status=0
output="$(lv2_validate "${files[@]}" 2>&1)" || status=$?
errors="$(grep -c '^error:' <<< "$output" || true)"
echo "lv2_validate ${files[*]}: exit status $status, $errors errors"
[ "$status" -eq 0 ] && [ "$errors" -eq 0 ] || fail "$(grep -v '^Skipping file' <<< "$output")"
echo "lv2_validate: PASS"
