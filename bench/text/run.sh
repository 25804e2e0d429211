#!/bin/bash
# Runs the text workload (workload.lua) under a virtual display three times and prints
# the median run: milliseconds per frame and the process's peak memory.
#   cmake --build build && bench/text/run.sh
# TEXT_COUNT=0 bench/text/run.sh gives the cost of an empty frame for comparison.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
binary=${LUMEN_BINARY:-$root/build/lumen_drift}
[ -n "${DISPLAY:-}" ] || exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/lumen/data" "$work/lumen/zemble"
cp "$here/lumen_stage.lua" "$work/lumen/data/stage.lua"
cp "$root/zemble/wrap.lua" "$work/lumen/zemble/wrap.lua"
cp "$here/workload.lua" "$work/lumen/"
cp "$root/Corvine.ttf" "$work/lumen/"

# The median of three runs of a command that prints one RESULT line.
median_of_three() {
  for _ in 1 2 3; do "$@" | grep '^RESULT'; done | sort -k3 -n | sed -n 2p
}

printf '%-12s %14s %14s\n' engine "ms per frame" "peak memory"
show() { awk '{ printf "%-12s %14s %11s kB\n", $2, $3, $5 }'; }
(cd "$work/lumen" && median_of_three "$binary" --noreport) | show
