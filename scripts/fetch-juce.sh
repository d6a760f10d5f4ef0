#!/usr/bin/env bash
# Prints the path of an unpacked JUCE 8.0.6 tree (with Debian's patches applied),
# fetching and unpacking it into a per-user cache on first use.
set -euo pipefail

version=8.0.6+ds-2
cache=${ZELPAD_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zelpad}
tree=$cache/juce-$version

if [ ! -f "$tree/CMakeLists.txt" ]; then
  here=$(cd "$(dirname "$0")" && pwd)
  download=$cache/download-juce
  rm -rf "$download" "$tree"
  mkdir -p "$download"
  "$here/debian-source.sh" "juce=$version" "$download" >&2
  dsc=$download/juce_$version.dsc
  if [ ! -f "$dsc" ]; then
    echo "error: could not download the juce $version source package" >&2
    exit 1
  fi
  dpkg-source --no-check -x "$dsc" "$tree.partial" >&2
  mv "$tree.partial" "$tree"
  rm -rf "$download"
fi
echo "$tree"
