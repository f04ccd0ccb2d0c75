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
"$py" "$src/scripts/nnue/train.py" $data --epochs 2 --threads 2 --out "$tmp/net.nnue" --check "$tmp/net.check"
"$src/scripts/nnue/check-net" "$build/quarlo" "$tmp/net.nnue"
# The check above compares the scores only where the test program is
# built; here it always is.
QUARLO_NET_FILE="$tmp/net.nnue" QUARLO_NET_CHECK="$tmp/net.check" \
  "$build/tests/quarlo_tests" --gtest_filter=Nnue.ScoresAsTheTrainingModelDid
