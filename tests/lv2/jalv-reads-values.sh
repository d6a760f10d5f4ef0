#!/usr/bin/env bash
# jalv, a real LV2 host, runs the built bundle under a dummy JACK server and reads the nine
# parameters' values as its generic controls show them: the defaults, then with each factory
# preset loaded. jalv's generic UI asks with patch:Get once it is up; the plug-in's answer is read
# from jalv's dump of what the plug-in tells it.
#   jalv-reads-values.sh BUNDLE_DIR
set -euo pipefail

bundle="$1"
scratch="$(mktemp -d)"
server="zelpad-test-$$"
fail() { echo "FAIL: $*" >&2; exit 1; }

jackd -r -n "$server" -d dummy -r 48000 -p 256 > "$scratch/jackd.log" 2>&1 &
jackd_pid=$!
cleanup() {
  kill "$jackd_pid" 2> /dev/null || true
  wait "$jackd_pid" 2> /dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
jack_wait -s "$server" -w -t 20 > /dev/null || fail "the dummy JACK server did not start: $(cat "$scratch/jackd.log")"
export JACK_DEFAULT_SERVER="$server" JACK_NO_START_SERVER=1

# The lilv in jalv finds the bundle through LV2_PATH; it reads the bundle's folder.
mkdir "$scratch/lv2"
ln -s "$bundle" "$scratch/lv2/zelpad.lv2"

# jalv quits on SIGINT, but may miss one that comes while its window is still being made.
stop() {
  kill -INT "$1" 2> /dev/null || true
  for _ in $(seq 50); do
    kill -0 "$1" 2> /dev/null || break
    sleep 0.1
  done
  kill -KILL "$1" 2> /dev/null || true
  wait "$1" 2> /dev/null || true
}

# Prints "id value" for each value the plug-in told jalv after jalv's patch:Get.
#   read_values PRESET_URI_OR_EMPTY JACK_CLIENT_NAME
read_values() {
  local dump="$scratch/dump" jalv_pid
  local -a preset=()
  [ -z "$1" ] || preset=(--preset "$1")
  LV2_PATH="$scratch/lv2" stdbuf -o0 jalv.gtk3 --generic-ui --dump --no-menu --jack-name "$2" "${preset[@]}" \
    urn:zelaudio:zelpad > "$dump" 2>&1 &
  jalv_pid=$!
  local answer=""
  for _ in $(seq 200); do
    answer="$(awk '/a patch:Get/ { got = 1; next }
                   got && /patch:property/ { id = $2; sub(/.*:/, "", id); sub(/>.*/, "", id) }
                   got && /patch:value/ { v = $2; gsub(/"/, "", v); sub(/\^\^.*/, "", v); print id, v }' "$dump")"
    [ "$(wc -l <<< "$answer")" -lt 9 ] || break
    kill -0 "$jalv_pid" 2> /dev/null || break
    sleep 0.1
  done
  stop "$jalv_pid"
  [ "$(wc -l <<< "$answer")" -ge 9 ] || fail "jalv read no nine values${1:+ with $1}: $(cat "$dump")"
  head -n 9 <<< "$answer"
}

# Expected values in the parameters' own units: the defaults, and each preset over them.
defaults="bright=0.5 motion=0.5 shimmer=0.4 odd=0.5 attack=1 release=2.5 space=0.35 drive=0.1 volume=-10"
cases=(
  "|$defaults"
  "urn:zelaudio:zelpad:preset1|$defaults bright=0.5 motion=0.6 shimmer=0.4"
  "urn:zelaudio:zelpad:preset2|$defaults bright=0.25 motion=0.4 shimmer=0.6 odd=0.7 attack=2 release=5"
  "urn:zelaudio:zelpad:preset3|$defaults bright=0.85 motion=0.7 shimmer=0.3 odd=0.3"
  "urn:zelaudio:zelpad:preset4|$defaults bright=0.4 motion=0.9 shimmer=0.5 attack=4 release=8"
)

run=0
for case in "${cases[@]}"; do
  preset="${case%%|*}"
  read -r -a expected <<< "${case#*|}"
  # Each jalv joins under a name of its own: the last one's may not have left the server yet.
  run=$((run + 1))
  values="$(read_values "$preset" "zelpad-$run")"
  # Later assignments of an id override the defaults.
  declare -A want=()
  for pair in "${expected[@]}"; do
    want["${pair%%=*}"]="${pair#*=}"
  done
  for id in "${!want[@]}"; do
    got="$(awk -v id="$id" '$1 == id { print $2 }' <<< "$values")"
    [ -n "$got" ] || fail "jalv read no value of $id${preset:+ with $preset}"
    # The value told is the value set: the float nearest it, as jalv prints a float (8 decimals).
    awk -v got="$got" -v want="${want[$id]}" 'BEGIN {
          x = want < 0 ? -want : want; e = 0
          if (x > 0) { while (x >= 2) { x /= 2; e++ } while (x < 1) { x *= 2; e-- } }
          scale = 2 ^ (23 - e); nearest = int(want * scale + (want < 0 ? -0.5 : 0.5)) / scale
          exit !(sprintf("%.8f", got) == sprintf("%.8f", nearest)) }' \
      || fail "$id reads $got${preset:+ with $preset}; expected ${want[$id]}"
  done
  echo "jalv reads ${preset:-the defaults}: $(tr '\n' ' ' <<< "$values")"
done
echo "jalv reads the values: PASS"
