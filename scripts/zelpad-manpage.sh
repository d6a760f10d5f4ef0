#!/usr/bin/env bash
# Writes zelpad(1) from what zelpad itself prints, so the page follows the program: help2man turns
# `zelpad --help` into the page, and each command's `zelpad COMMAND --help` becomes a subsection
# of COMMANDS.
#   zelpad-manpage.sh ZELPAD VERSION OUT
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 ZELPAD VERSION OUT" >&2; exit 2; }
zelpad="$1" version="$2" out="$3"

# The commands as the main help lists them: either usage lines ("  zelpad render ...") or a
# "Subcommands:" section of indented names, as CLI11 prints it.
commands="$("$zelpad" --help | awk '
  /^[[:space:]]+zelpad [a-z][a-z0-9-]*/ { print $2; next }
  tolower($0) ~ /^subcommands:/ { in_list = 1; next }
  in_list && /^[[:space:]]+[a-z][a-z0-9-]*/ { print $1; next }
  in_list && /^[^[:space:]]/ { in_list = 0 }
' | awk '!seen[$0]++')"
[ -n "$commands" ] || { echo "$0: found no commands in 'zelpad --help'" >&2; exit 1; }

sections="$(mktemp)"
trap 'rm -f "$sections"' EXIT
{
  echo "[COMMANDS]"
  for command in $commands; do
    echo ".SS \"zelpad $command\""
    echo ".nf"
    # Roff reads backslashes and lines that begin with a dot or quote as requests.
    "$zelpad" "$command" --help | sed -e 's/\\/\\e/g' -e "s/^[.']/\\\\\\&&/"
    echo ".fi"
  done
} > "$sections"

help2man --no-info --version-string="$version" \
  --name="command-line host of the ZEL PAD synthesiser" \
  --include="$sections" --output="$out" "$zelpad"
