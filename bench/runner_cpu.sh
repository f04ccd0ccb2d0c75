#!/bin/sh
# The runner's own processor time per move, with the engines' thinking
# lines read and partner messages relayed (Quarlo engines post their
# thinking and tell their partners), from a Release build:
#   bench/runner_cpu.sh [BUILD_DIR] [RUNS]
# Each run is one pair of games at 0:05 played in the runner's own process;
# the figure is the runner's "Speed" line, the processor time of the main
# process (user and system) divided by the moves it relayed.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-3}
work=$(mktemp -d /tmp/runner-cpu-XXXXXX)
trap 'rm -rf "$work"' EXIT
k=1
while [ "$k" -le "$runs" ]; do
  "$build/bughouse-match" --games 2 --tc 0:05 --seed "$k" --ptells all --dir "$work/d$k" --pgn "$work/m$k.pgn" \
    > "$work/out$k.txt"
  sed -n 's/^Speed: .*runner \([0-9.]*\) us of processor time per move over \([0-9]*\) moves$/run '"$k"': \1 us per move over \2 moves/p' \
    "$work/out$k.txt"
  tells=$(grep -c '{ptell ' "$work/m$k.pgn" || true)
  echo "       $tells partner messages recorded"
  k=$((k + 1))
done
