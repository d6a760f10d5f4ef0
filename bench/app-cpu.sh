#!/usr/bin/env bash
# What the standalone app costs with its window open and nothing sounding: the CPU time of its
# process per second of wall time, read from /proc after it has settled. Needs an X display
# (run it under scripts/with-display.sh); it uses a scratch home, so no settings of yours.
#
#   app-cpu.sh APP [SECONDS]
set -euo pipefail
app=$1
seconds=${2:-30}
home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT

HOME=$home XDG_CONFIG_HOME=$home/.config "$app" >/dev/null 2>&1 &
pid=$!
sleep 5
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
  'BEGIN { printf "The standalone app, window open, nothing sounding: %.2f %% of a core (%d s)\n", 100 * t / hz / s, s }'
