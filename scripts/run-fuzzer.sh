#!/usr/bin/env bash
# Runs the state fuzzer in one of two ways. Both first run every checked-in input once (the seed
# corpus and tests/fuzz/regressions/), so a known crash is named by its file. A crash leaves its
# input in WORK_DIR/artifacts/; copy it into tests/fuzz/regressions/ once it is fixed.
#
#   run-fuzzer.sh replay  FUZZER_BINARY WORK_DIR RUNS SEED
#       `make test`: RUNS mutations from SEED, starting from the checked-in inputs alone and
#       writing no corpus, so one commit fuzzes the same way on every run and every machine.
#   run-fuzzer.sh explore FUZZER_BINARY WORK_DIR SECONDS
#       `make fuzz`: a random seed for SECONDS, keeping what it finds in WORK_DIR/corpus for
#       the next session.
set -euo pipefail

usage="usage: run-fuzzer.sh replay FUZZER WORK_DIR RUNS SEED | explore FUZZER WORK_DIR SECONDS"
case ${1-}:$# in
  replay:5 | explore:4) ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
mode=$1
fuzzer=$2
work=$3
here=$(cd "$(dirname "$0")/.." && pwd)

mkdir -p "$work/artifacts"
shopt -s nullglob
inputs=("$here"/tests/fuzz/corpus/* "$here"/tests/fuzz/regressions/*)

# Address randomisation reaches the coverage (the framework branches on where things lie), so
# the reproducible run turns it off wherever the system lets it.
fixed_addresses=(setarch "$(uname -m)" --addr-no-randomize)
if ! "${fixed_addresses[@]}" true 2>/dev/null; then
  echo "run-fuzzer.sh: cannot turn off address randomisation here; coverage figures may differ between runs" >&2
  fixed_addresses=()
fi

"${fixed_addresses[@]}" "$fuzzer" -runs=1 "${inputs[@]}"

case $mode in
  replay)
    runs=$4
    seed=$5
    # Seeds named in a fixed order, not read from a folder, whose listing order depends on the
    # file system. Mutations from compared values are off: the framework compares clock
    # readings too, and mutations built from those would differ from run to run.
    for input in "${inputs[@]}"; do
      if [[ $input == *,* ]]; then
        echo "run-fuzzer.sh: $input: a comma in the path cannot be passed to -seed_inputs" >&2
        exit 2
      fi
    done
    seeds=$(printf '%s\n' "${inputs[@]}" | LC_ALL=C sort | paste -sd, -)
    "${fixed_addresses[@]}" "$fuzzer" -seed="$seed" -runs="$runs" -use_cmp=0 \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
      -seed_inputs="$seeds"
    ;;
  explore)
    seconds=$4
    mkdir -p "$work/corpus"
    "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/" "$work/corpus" "$here/tests/fuzz/corpus" "$here/tests/fuzz/regressions"
    ;;
esac
