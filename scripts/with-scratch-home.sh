#!/usr/bin/env bash
# Runs a test with a home and XDG folders of its own, made empty for it and removed after it: what
# the user running the suite has installed or set (~/.lv2, ~/.vst3, settings) must not change a
# result, and no test may change the user's.
#
#   with-scratch-home.sh COMMAND [ARGUMENTS...]
set -uo pipefail

home=$(mktemp -d "${TMPDIR:-/tmp}/zelpad-test-home.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT

export HOME="$home"
export XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state"
"$@"
