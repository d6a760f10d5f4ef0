#!/usr/bin/env bash
# Links LINK to Steinberg's VST3 validator, fetched and built once per user by fetch-validator.sh.
#   link-validator.sh LINK
set -euo pipefail
validator=$(bash "$(dirname "$0")/fetch-validator.sh")
[ -x "$validator" ] || { echo "link-validator.sh: no validator at '$validator'" >&2; exit 1; }
ln -sfn "$validator" "$1"
