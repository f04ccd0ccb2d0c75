#!/usr/bin/env bash
# Figures of the match runner under load, from a Release build:
#  1. the runner's processor time per move and the time from reading a move
#     to writing it to the opponent, with as many games at once as the
#     machine has cores (Quarlo engines);
#  2. a 200-game Quarlo match at 0:10 in pairs with the openings file, once
#     whole and once as four shards under GNU parallel, merged.
# Usage: bench/runner_figures.sh [BUILD_DIR] [WORK_DIR]
#   GAMES (200), TC (0:10), CONCURRENCY (4, the whole match's), CORE_GAMES
#   (twice the core count) change the runs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
work=${2:-$(mktemp -d /tmp/runner-figures-XXXXXX)}
mkdir -p "$work"
match="$build/bughouse-match"
openings="$here/openings/bughouse-openings.pgn"
cores=$(nproc)
games=${GAMES:-200}
tc=${TC:-0:10}
concurrency=${CONCURRENCY:-4}
echo "runner figures in $work ($cores cores)"

seconds() { date +%s%N; }
elapsed() { local ns=$(( $(seconds) - $1 )); printf '%d.%02d s' $((ns / 1000000000)) $((ns / 10000000 % 100)); }

echo "== $cores games at once"
start=$(seconds)
"$match" --games "${CORE_GAMES:-$((2 * cores))}" --concurrency "$cores" --tc 0:05 --seed 11 \
  --openings "$openings" --dir "$work/cores" --pgn "$work/cores.pgn" > "$work/cores.txt"
grep -E '^(Speed|Relay|Pairs [0-9]+ of)' "$work/cores.txt" | tail -3
echo "lost on time: $(grep -c 'lost on time' "$work/cores.txt" || true) games; wall $(elapsed "$start")"

echo "== $games games whole, concurrency $concurrency"
start=$(seconds)
"$match" --games "$games" --concurrency "$concurrency" --tc "$tc" --seed 12 --openings "$openings" \
  --dir "$work/whole" --pgn "$work/whole.pgn" > "$work/whole.txt"
echo "wall $(elapsed "$start")"
sed -n '/^Match:/,$p' "$work/whole.txt"
"$match" --check-pgn "$work/whole.pgn"

echo "== $games games as four shards under GNU parallel"
start=$(seconds)
parallel --will-cite -j4 "$match" --shard {}/4 --games "$games" --tc "$tc" --seed 12 --openings "$openings" \
  --dir "$work/shard-{}" --pgn "$work/shard-{}.pgn" '>' "$work/shard-{}.txt" ::: 0 1 2 3
echo "wall $(elapsed "$start")"
"$match" --merge "$work"/shard-[0-3].state
for k in 0 1 2 3; do "$match" --check-pgn "$work/shard-$k.pgn"; done
