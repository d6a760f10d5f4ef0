#!/usr/bin/env bash
# Prints the path of Steinberg's VST3 validator, built from Debian trixie's
# vst3sdk source package and cached per user on first use.
set -euo pipefail

version=3.7.10.14+~4.13.3-4
upstream=${version%-*}
source "$(dirname "$0")/debian-source-cache.sh"

# The mirror serves the verified orig tarballs but not always the .dsc: unpack them by hand.
build_validator() {
  local download=$1 root=$2
  local part
  for part in "" -base -cmake -pluginterfaces -public-sdk; do
    if [ ! -f "$download/vst3sdk_$upstream.orig$part.tar.gz" ]; then
      echo "error: could not download the vst3sdk $version source (missing orig$part tarball)" >&2
      return 1
    fi
  done

  local src=$root/src
  mkdir -p "$src"
  tar -xzf "$download/vst3sdk_$upstream.orig.tar.gz" -C "$src" --strip-components=1
  for part in base cmake pluginterfaces; do
    mkdir -p "$src/$part"
    tar -xzf "$download/vst3sdk_$upstream.orig-$part.tar.gz" -C "$src/$part" --strip-components=1
  done
  mkdir -p "$src/public.sdk"
  tar -xzf "$download/vst3sdk_$upstream.orig-public-sdk.tar.gz" -C "$src/public.sdk" --strip-components=1

  # The other hosting samples need GTK, JACK and VSTGUI; only the validator is wanted.
  rm -rf "$src/public.sdk/samples/vst-hosting/"{editorhost,audiohost,inspectorapp}

  # CMake keeps absolute paths: the build tree is only kept for the binary.
  cmake -S "$src" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_RUN_VST_VALIDATOR=OFF
  cmake --build "$root/build" --target validator
}

cached_debian_source "vst3sdk-$upstream" "vst3sdk=$version" build_validator build/bin/Release/validator
