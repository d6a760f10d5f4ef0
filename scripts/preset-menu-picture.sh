#!/usr/bin/env bash
# Saves a picture of the editor with its preset menu open (docs/preset-menu.png), taken from the
# screen: run under an X display (scripts/with-display.sh). The presets it shows are written
# into a scratch home, never into yours.
#
#   preset-menu-picture.sh PROGRAM OUT.png
set -euo pipefail
program=$1
out=$2
home=$(mktemp -d)
output=$(mktemp)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$home" "$output"' EXIT

HOME=$home XDG_CONFIG_HOME=$home/.config "$program" >"$output" &
pid=$!
for _ in $(seq 100); do
  [ -s "$output" ] && break
  sleep 0.1
done
read -r x y width height <"$output" || { echo "error: the picture program showed no menu" >&2; exit 1; }
xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut -left "$x" -top "$y" -width "$width" -height "$height" | pnmtopng >"$out"
echo "$out: $width x $height pixels"
