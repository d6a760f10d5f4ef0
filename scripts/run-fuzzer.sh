#!/usr/bin/env bash
# Runs the state fuzzer: first every kept regression input once, then a bounded
# session from the seed corpus. A crash leaves its input in the build folder;
# copy it into tests/fuzz/regressions/ once it is fixed.
#
#   run-fuzzer.sh FUZZER_BINARY SECONDS WORK_DIR
set -euo pipefail

fuzzer=$1
seconds=$2
work=$3
here=$(cd "$(dirname "$0")/.." && pwd)

mkdir -p "$work/corpus" "$work/artifacts"
shopt -s nullglob
regressions=("$here"/tests/fuzz/regressions/*)
if [ ${#regressions[@]} -gt 0 ]; then
  "$fuzzer" -runs=1 "${regressions[@]}"
fi
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$work/corpus" "$here/tests/fuzz/corpus"
