#!/usr/bin/env bash
# Sourced by the fetch scripts: a tree made from a Debian trixie source package, once per user.
#
#   cached_debian_source NAME PACKAGE=VERSION PREPARE [PRODUCT]
#
# Prints the path of NAME in the cache (ZELPAD_CACHE, or ~/.cache/zelpad), or of PRODUCT inside
# it. When that is missing it downloads the package's files into a scratch folder and runs
# `PREPARE DOWNLOAD TREE`, which makes the tree at TREE; the tree takes its name only once
# complete, so an interrupted run leaves nothing that looks usable, and the next run starts again.
#
# The files come through a private apt configuration, so the system's own sources stay
# untouched, from the mirror this machine already uses; apt verifies every file against the
# signed Sources index.

debian_mirror() {
  local f mirror=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    mirror=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i ~ /\/debian\/?$/) { print $i; exit } }' "$f")
    [ -n "$mirror" ] && break
  done
  if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
    mirror=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^https?:.*\/debian\/?$/) { print $i; exit } }' /etc/apt/sources.list)
  fi
  if [ -z "$mirror" ]; then
    echo "error: no Debian mirror found in the apt configuration" >&2
    return 1
  fi
  echo "${mirror%/}"
}

# download_debian_source PACKAGE=VERSION DEST_DIR
download_debian_source() {
  local spec=$1 dest=$2 mirror work
  mirror=$(debian_mirror) || return 1
  work=$(mktemp -d)
  mkdir -p "$work/lists/partial" "$dest"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main" > "$work/sources.list"

  local apt_opts=(
    -o "Dir::Etc::SourceList=$work/sources.list"
    -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$work/lists"
    -o "APT::Sandbox::User=root"
    -o "Debug::NoLocking=1"
  )
  local status=0
  apt-get "${apt_opts[@]}" -qq update || status=$?
  # Some mirrors lack the .dsc of a package while serving its verified tarballs;
  # PREPARE checks for the files it needs rather than trusting the exit code.
  [ "$status" -ne 0 ] || (cd "$dest" && apt-get "${apt_opts[@]}" -qq source --download-only "$spec") || true
  rm -rf "$work"
  return "$status"
}

cached_debian_source() {
  local name=$1 spec=$2 prepare=$3 product=${4:-}
  local cache=${ZELPAD_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zelpad}
  local tree=$cache/$name
  local target=$tree${product:+/$product}

  if [ ! -e "$target" ]; then
    local download=$cache/download-$name
    rm -rf "$download" "$tree" "$tree.partial"
    mkdir -p "$download"
    download_debian_source "$spec" "$download" >&2
    "$prepare" "$download" "$tree.partial" >&2
    mv "$tree.partial" "$tree"
    rm -rf "$download"
  fi
  echo "$target"
}
