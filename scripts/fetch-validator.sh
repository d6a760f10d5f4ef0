#!/usr/bin/env bash
# Prints the path of Steinberg's VST3 validator, built from Debian trixie's
# vst3sdk source package and cached per user on first use.
set -euo pipefail

version=3.7.10.14+~4.13.3-4
upstream=${version%-*}
cache=${ZELPAD_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zelpad}
root=$cache/vst3sdk-$upstream
validator=$root/build/bin/Release/validator

if [ ! -x "$validator" ]; then
  here=$(cd "$(dirname "$0")" && pwd)
  download=$cache/download-vst3sdk
  rm -rf "$download" "$root"
  mkdir -p "$download"
  "$here/debian-source.sh" "vst3sdk=$version" "$download" >&2

  # The mirror serves the verified orig tarballs but not always the .dsc: unpack them by hand.
  main=$download/vst3sdk_$upstream.orig.tar.gz
  for part in "" -base -cmake -pluginterfaces -public-sdk; do
    if [ ! -f "$download/vst3sdk_$upstream.orig$part.tar.gz" ]; then
      echo "error: could not download the vst3sdk $version source (missing orig$part tarball)" >&2
      exit 1
    fi
  done

  src=$root.partial/src
  mkdir -p "$src"
  tar -xzf "$main" -C "$src" --strip-components=1
  for part in base cmake pluginterfaces; do
    mkdir -p "$src/$part"
    tar -xzf "$download/vst3sdk_$upstream.orig-$part.tar.gz" -C "$src/$part" --strip-components=1
  done
  mkdir -p "$src/public.sdk"
  tar -xzf "$download/vst3sdk_$upstream.orig-public-sdk.tar.gz" -C "$src/public.sdk" --strip-components=1

  # The other hosting samples need GTK, JACK and VSTGUI; only the validator is wanted.
  rm -rf "$src/public.sdk/samples/vst-hosting/"{editorhost,audiohost,inspectorapp}

  cmake -S "$src" -B "$root.partial/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_RUN_VST_VALIDATOR=OFF >&2
  cmake --build "$root.partial/build" --target validator >&2
  rm -rf "$root"
  mv "$root.partial" "$root"
  # CMake caches absolute paths; the build tree is only kept for the binary.
  rm -rf "$download"
fi
echo "$validator"
