#!/bin/sh
# The network's whole pipeline on a few positions of the sample corpus:
# scored by the strong mode's search (and by Fairy-Stockfish where it is
# installed), trained briefly, quantized, loaded by the engine, and the
# engine's integer scores compared with the float network's. Skipped (77)
# where Debian's Python lacks NumPy or PyTorch.
#   nnue_pipeline_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
src=$2
py=/usr/bin/python3
if ! [ -x "$py" ] || ! "$py" -c "import numpy, torch" 2>/dev/null; then
  echo "skipped: $py has no numpy or torch"
  exit 77
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/quarlo-nnue-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
head -n 40 "$src/net/sample.corpus" > "$tmp/sample.corpus"
"$py" "$src/scripts/nnue/score_positions.py" "$tmp/sample.corpus" --engine quarlo \
  --command "$build/quarlo --strong" --depth 3 --jobs 2 --chunk 20 --out "$tmp/quarlo.data"
data="$tmp/quarlo.data"
if [ -x /usr/games/fairy-stockfish ]; then
  "$py" "$src/scripts/nnue/score_positions.py" "$tmp/sample.corpus" --depth 4 --jobs 2 --chunk 20 \
    --out "$tmp/fairy.data"
  data="$data $tmp/fairy.data"
fi
# shellcheck disable=SC2086
"$py" "$src/scripts/nnue/train.py" $data --epochs 2 --threads 2 --hand-eval "$build/quarlo-fit" \
  --out "$tmp/net.nnue" --check "$tmp/net.check"
"$src/scripts/nnue/check-net" "$build/quarlo" "$tmp/net.nnue"
# The check above compares the scores only where the test program is
# built; here it always is.
QUARLO_NET_FILE="$tmp/net.nnue" QUARLO_NET_CHECK="$tmp/net.check" \
  "$build/tests/quarlo_tests" --gtest_filter=Nnue.ScoresAsTheTrainingModelDid

# The game's own scores as training data, without a search: lines without
# an EVAL are left out, the score and the result kept, --scale applied.
printf '%s\t%s\t%s\t%s\n' \
  "r1bqkbnr/pppp1ppp/2n1p3/8/4P3/2N5/PPPP1PPP/R1BQKBNR[] w KQkq - 2 3" 1 7.1 57 \
  "r1bqkbnr/pppp1ppp/2n1p3/8/3PP3/2N5/PPP2PPP/R1BQKBNR[Pn] b KQkq d3 0 3" 0.5 7.1 -33 \
  "r1bqkbnr/ppp2ppp/2n1p3/3p4/3PP3/2N5/PPP2PPP/R1BQKBNR[] w KQkq d6 0 4" 0 7.1 - > "$tmp/evals.corpus"
"$py" "$src/scripts/nnue/eval_records.py" "$tmp/evals.corpus" --out "$tmp/evals.data" --scale 1.5
"$py" - "$src/scripts/nnue" "$tmp/evals.data" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import positions
r = positions.read_records(sys.argv[2])
got = [(int(x["side"]), int(x["score"]), int(x["result"]), list(x["hands"])) for x in r]
want = [(0, 86, 2, [0] * 10), (1, -50, 1, [1, 0, 0, 0, 0, 0, 1, 0, 0, 0])]
assert got == want, got
PY
printf '%s\t1\t7.1\t12x\n' "r1bqkbnr/pppp1ppp/2n1p3/8/4P3/2N5/PPPP1PPP/R1BQKBNR[] w KQkq - 2 3" > "$tmp/bad.corpus"
if "$py" "$src/scripts/nnue/eval_records.py" "$tmp/bad.corpus" --out "$tmp/bad.data" 2> "$tmp/bad.err"; then
  echo "a bad EVAL was accepted"; exit 1
fi
grep -q "bad.corpus:1: bad EVAL '12x'" "$tmp/bad.err"

# Early stopping keeps the epoch of the lowest held-out loss.
"$py" - "$src/net/train-settings.json" "$tmp/stop.json" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
s.update(epochs=8, patience=2, held_out=0.5, held_out_block=4, lr=0.05, lr_final=0.05, residual=False)
json.dump(s, open(sys.argv[2], "w"))
PY
# shellcheck disable=SC2086
"$py" "$src/scripts/nnue/train.py" $data --settings "$tmp/stop.json" --threads 2 --out "$tmp/stop.nnue" > "$tmp/stop.log"
"$py" - "$tmp/stop.log" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
losses = [float(x) for x in re.findall(r"held-out loss ([0-9.]+) \(", text)]
kept = re.search(r"kept epoch (\d+): held-out loss ([0-9.]+)", text)
assert kept, text
assert float(kept.group(2)) == min(losses), text
assert losses.index(min(losses)) + 1 == int(kept.group(1)), text
PY

# A correction to the hand-written evaluation, on the quiet positions: it
# starts as that evaluation (epoch 0), and the engine loads it as a
# correction and scores as the float network did.
"$py" - "$src/net/train-settings.json" "$tmp/residual.json" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
s.update(epochs=2, residual=True, quiet_margin=50, held_out=0.5, held_out_block=4, patience=2)
json.dump(s, open(sys.argv[2], "w"))
PY
# shellcheck disable=SC2086
"$py" "$src/scripts/nnue/train.py" $data --settings "$tmp/residual.json" --threads 2 --hand-eval "$build/quarlo-fit" \
  --out "$tmp/residual.nnue" --check "$tmp/residual.check" > "$tmp/residual.log"
grep -q "^epoch 0 (the hand-written evaluation alone): held-out loss" "$tmp/residual.log"
grep -q "are quiet (within 50 cp of the quiescence search)" "$tmp/residual.log"
"$src/scripts/nnue/check-net" "$build/quarlo" "$tmp/residual.nnue"
QUARLO_NET_FILE="$tmp/residual.nnue" QUARLO_NET_CHECK="$tmp/residual.check" \
  "$build/tests/quarlo_tests" --gtest_filter=Nnue.ScoresAsTheTrainingModelDid
