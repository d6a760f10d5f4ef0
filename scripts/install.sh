#!/usr/bin/env bash
# Installs or uninstalls ZEL PAD: the VST3 and LV2 bundles, the standalone app and the zelpad host.
#
#   install.sh install ARTEFACTS_DIR ZELPAD_BINARY [PREFIX]
#   install.sh uninstall [PREFIX]
#
# Without PREFIX, per user: ~/.vst3, ~/.lv2, ~/.local/bin. With PREFIX (e.g. /usr/local), system-wide:
# PREFIX/lib/vst3, PREFIX/lib/lv2, PREFIX/bin. Every file and folder installed is listed in a manifest
# (~/.local/share/zelpad or PREFIX/share/zelpad), and uninstall removes exactly those, nothing else.
set -euo pipefail

usage() {
  echo "usage: $0 install ARTEFACTS_DIR ZELPAD_BINARY [PREFIX] | $0 uninstall [PREFIX]" >&2
  exit 2
}

set_destinations() {
  local prefix="$1"
  if [ -z "$prefix" ]; then
    vst3_dir="$HOME/.vst3"
    lv2_dir="$HOME/.lv2"
    bin_dir="$HOME/.local/bin"
    data_dir="$HOME/.local/share/zelpad"
  else
    vst3_dir="$prefix/lib/vst3"
    lv2_dir="$prefix/lib/lv2"
    bin_dir="$prefix/bin"
    data_dir="$prefix/share/zelpad"
  fi
  manifest="$data_dir/install-manifest"
}

# Creates a folder and records every folder on its path that did not exist before.
make_dir() {
  local dir="$1"
  local missing=()
  while [ ! -d "$dir" ]; do
    missing+=("$dir")
    dir="$(dirname "$dir")"
  done
  mkdir -p "$1"
  [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}" >> "$created_dirs"
}

# Bundles are laid read-only, as a package lays them: hosts take presets in files they cannot
# write for factory presets, and leave them alone.
make_read_only() {
  chmod -R a-w "$1"
}

# Removal needs the bundle's folders writable again.
make_writable() {
  [ ! -d "$1" ] || chmod -R u+w "$1"
}

record_tree() {
  find "$1" -type d >> "$created_dirs"
  find "$1" ! -type d >> "$installed_files"
}

do_install() {
  local artefacts="$1" zelpad="$2" prefix="${3:-}"
  local vst3="$artefacts/VST3/ZEL PAD.vst3" lv2="$artefacts/LV2/ZEL PAD.lv2" app="$artefacts/Standalone/ZEL PAD"
  for required in "$vst3" "$lv2" "$app" "$zelpad"; do
    [ -e "$required" ] || { echo "install: $required is missing; build first" >&2; exit 1; }
  done

  set_destinations "$prefix"
  # A previous install of ours goes first, so nothing of an older layout lingers.
  if [ -f "$manifest" ]; then
    do_uninstall "$prefix"
  fi
  # Copies from before installs kept a manifest are replaced, and then belong to this one.
  for existing in "$vst3_dir/ZEL PAD.vst3" "$lv2_dir/ZEL PAD.lv2" "$bin_dir/zelpad" "$bin_dir/zelpad-standalone"; do
    if [ -e "$existing" ]; then
      echo "install: replacing $existing"
      make_writable "$existing"
      rm -rf -- "$existing"
    fi
  done

  installed_files="$(mktemp)"
  created_dirs="$(mktemp)"
  trap 'rm -f "$installed_files" "$created_dirs"' EXIT
  for dir in "$vst3_dir" "$lv2_dir" "$bin_dir" "$data_dir"; do
    make_dir "$dir"
  done

  cp -R "$vst3" "$vst3_dir/"
  record_tree "$vst3_dir/ZEL PAD.vst3"
  make_read_only "$vst3_dir/ZEL PAD.vst3"
  cp -R "$lv2" "$lv2_dir/"
  record_tree "$lv2_dir/ZEL PAD.lv2"
  make_read_only "$lv2_dir/ZEL PAD.lv2"
  install -m 755 "$zelpad" "$bin_dir/zelpad"
  install -m 755 "$app" "$bin_dir/zelpad-standalone"
  printf '%s\n' "$bin_dir/zelpad" "$bin_dir/zelpad-standalone" >> "$installed_files"

  { sed 's/^/file /' "$installed_files"; sed 's/^/dir /' "$created_dirs"; } > "$manifest"

  echo "Installed ZEL PAD.vst3 into $vst3_dir, ZEL PAD.lv2 into $lv2_dir, zelpad and zelpad-standalone into $bin_dir"
  # Debian's ~/.profile adds ~/.local/bin only if it existed at login, so a first install may not be found by name.
  case ":$PATH:" in
    *":$bin_dir:"*) ;;
    *) echo "Note: $bin_dir is not on your PATH; to run zelpad by name, add it (in ~/.profile or ~/.bashrc: export PATH=\"$bin_dir:\$PATH\") and log in again" ;;
  esac
}

do_uninstall() {
  local prefix="${1:-}"
  set_destinations "$prefix"
  if [ ! -f "$manifest" ]; then
    echo "uninstall: nothing installed here ($manifest not found)"
    return 0
  fi

  local files dirs
  files="$(sed -n 's/^file //p' "$manifest")"
  # Deepest folders first; a folder that holds anything we did not install stays.
  dirs="$(sed -n 's/^dir //p' "$manifest" | awk '{ print length, $0 }' | sort -rn | cut -d' ' -f2-)"
  rm -f -- "$manifest"

  make_writable "$vst3_dir/ZEL PAD.vst3"
  make_writable "$lv2_dir/ZEL PAD.lv2"
  while IFS= read -r path; do
    [ -z "$path" ] || rm -f -- "$path"
  done <<< "$files"
  while IFS= read -r path; do
    [ -z "$path" ] || rmdir -- "$path" 2>/dev/null || true
  done <<< "$dirs"

  echo "Uninstalled ZEL PAD from $vst3_dir, $lv2_dir and $bin_dir"
}

case "${1:-}" in
  install)
    [ $# -ge 3 ] && [ $# -le 4 ] || usage
    do_install "$2" "$3" "${4:-}"
    ;;
  uninstall)
    [ $# -le 2 ] || usage
    do_uninstall "${2:-}"
    ;;
  *) usage ;;
esac
