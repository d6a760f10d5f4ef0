#!/usr/bin/env bash
# The whole plug-in for 64-bit ARM, held to this machine's x86-64 build (make test-arm64):
#
#   test-arm64.sh X86_BUILD ARM64_BUILD JOBS
#
# Builds the VST3 and LV2 bundles, the app, zelpad and the plug-in's tests in ARM64_BUILD (configured
# with cmake/aarch64-linux-gnu.cmake), runs the comparison tests (whole instrument against the
# reference, voice bit for bit) under qemu-user, then plays every comparison scenario and renders the
# demo through both bundles on both builds and holds each arm64 output to the x86-64 one within 1e-6
# per sample. They can part only where the two C libraries' sin, cos, pow or exp do (see README,
# Architectures).
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 X86_BUILD ARM64_BUILD JOBS" >&2; exit 2; }
x86=$1 arm64=$2 jobs=$3
scripts="$(cd "$(dirname "$0")" && pwd)"
tolerance=1e-6
emulator=(qemu-aarch64) # with the arm64 C library of Debian's multiarch packages (see cmake/aarch64-linux-gnu.cmake)

cmake --build "$arm64" -j "$jobs" --target ZelPad_VST3 ZelPad_LV2 ZelPad_Standalone zelpad zelpad_plugin_tests

out="$arm64/comparison"
rm -rf "$out"
mkdir -p "$out/x86-64" "$out/arm64"
c++ -std=c++17 -O2 -o "$out/compare-samples" "$scripts/../tests/arm64/CompareSamples.cpp"

# In a home of their own and with a display, as the suite runs them.
run() { bash "$scripts/with-display.sh" bash "$scripts/with-scratch-home.sh" "$@"; }

echo "== The comparison tests of the plug-in, arm64 under qemu-aarch64"
ZELPAD_ENGINE_OUTPUT="$(cd "$out/arm64" && pwd)" run "${emulator[@]}" "$arm64/tests/plugin/zelpad_plugin_tests" \
  --gtest_filter='Scenarios/ReferenceMatchTest.*:*VoiceMatch*:Random48.*' --gtest_brief=1

echo "== The same scenarios on x86-64"
ZELPAD_ENGINE_OUTPUT="$(cd "$out/x86-64" && pwd)" run "$x86/tests/plugin/zelpad_plugin_tests" \
  --gtest_filter='Scenarios/ReferenceMatchTest.*' --gtest_brief=1

echo "== The demo through each bundle"
for build in x86 arm64; do
  artefacts="${!build}/plugin/ZelPad_artefacts/Release"
  if [ "$build" = arm64 ]; then zelpad=("${emulator[@]}" "$arm64/tools/zelpad") folder=arm64; else zelpad=("$x86/tools/zelpad") folder=x86-64; fi
  run "${zelpad[@]}" render -q --plugin "$artefacts/VST3/ZEL PAD.vst3" --out "$(cd "$out/$folder" && pwd)/demo-vst3.wav"
  run "${zelpad[@]}" render -q --plugin "$artefacts/LV2/ZEL PAD.lv2" --out "$(cd "$out/$folder" && pwd)/demo-lv2.wav"
done

echo "== arm64 against x86-64, every sample within $tolerance"
pairs=()
for expected in "$out"/x86-64/*; do
  pairs+=("$expected" "$out/arm64/$(basename "$expected")")
done
[ ${#pairs[@]} -eq 38 ] || { echo "$0: expected 17 scenarios and 2 demos, found $((${#pairs[@]} / 2)) outputs" >&2; exit 1; }
"$out/compare-samples" "$tolerance" "${pairs[@]}"
