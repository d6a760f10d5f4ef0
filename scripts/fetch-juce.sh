#!/usr/bin/env bash
# Prints the path of an unpacked JUCE 8.0.6 tree (with Debian's patches applied),
# fetching and unpacking it into a per-user cache on first use.
set -euo pipefail

version=8.0.6+ds-2
source "$(dirname "$0")/debian-source-cache.sh"

unpack_juce() {
  local download=$1 tree=$2
  local dsc=$download/juce_$version.dsc
  if [ ! -f "$dsc" ]; then
    echo "error: could not download the juce $version source package" >&2
    return 1
  fi
  dpkg-source --no-check -x "$dsc" "$tree"
}

cached_debian_source "juce-$version" "juce=$version" unpack_juce
