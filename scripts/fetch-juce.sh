#!/usr/bin/env bash
# Prints the path of an unpacked JUCE 8.0.6 tree (with Debian's patches applied, then ours from
# patches/juce/), fetching and unpacking it into a per-user cache on first use.
set -euo pipefail

version=8.0.6+ds-2
patches_dir=$(cd "$(dirname "$0")/../patches/juce" && pwd)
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

pristine=$(cached_debian_source "juce-$version" "juce=$version" unpack_juce)

# Our patches go into a copy named by their hash: the pristine tree stays as other checkouts
# use it, and a tree never holds another set of patches than its name says.
patches=("$patches_dir"/*.patch)
hash=$(for p in "${patches[@]}"; do basename "$p"; cat "$p"; done | sha256sum | cut -c1-16)
patched=$pristine-zelpad-$hash

if [ ! -d "$patched" ]; then
  work=$(mktemp -d "$patched.partial.XXXXXX")
  cp -a "$pristine/." "$work/"
  for p in "${patches[@]}"; do
    if ! patch -d "$work" -p1 --quiet --forward --no-backup-if-mismatch < "$p" >&2; then
      echo "error: $p does not apply to JUCE $version" >&2
      rm -rf "$work"
      exit 1
    fi
  done
  # Another configure may have made the same tree meanwhile: theirs stays.
  mv -T "$work" "$patched" 2>/dev/null || rm -rf "$work"
fi
echo "$patched"
