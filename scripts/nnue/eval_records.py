#!/usr/bin/python3
"""Turns the positions of a corpus that carry the game's own score (the
EVAL field: the engine's score with the move played, from the side to
move's view) into the network's training data, without any search; the
game's result is kept. Lines without an EVAL are left out (positions.py
describes both formats).

Usage: scripts/nnue/eval_records.py CORPUS... --out FILE [--scale F]

--scale multiplies every score (rounded to a centipawn), so that scores of
engines with different scales can be trained together: the training takes
one scale for all its data.
"""
import argparse
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import positions  # noqa: E402


def records_of(path, scale):
    """The records of one corpus file and the number of lines without an EVAL."""
    recs, unscored = [], 0
    with open(path) as f:
        for number, line in enumerate(f, 1):
            if not line.strip():
                continue
            try:
                fen, result = positions.parse_corpus_line(line)
                fields = line.rstrip("\n").split("\t")
                text = fields[3].strip() if len(fields) > 3 else "-"
                if text in ("", "-"):
                    unscored += 1
                    continue
                try:
                    score = int(text)
                except ValueError:
                    raise positions.BadLine("bad EVAL %r" % text)
                recs.append(positions.make_record(fen, result, int(round(score * scale))))
            except positions.BadLine as e:
                raise positions.BadLine("%s:%d: %s" % (path, number, e))
    out = np.concatenate(recs) if recs else np.zeros(0, dtype=positions.RECORD)
    return out, unscored


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("corpus", nargs="+")
    ap.add_argument("--out", required=True)
    ap.add_argument("--scale", type=float, default=1.0)
    args = ap.parse_args()
    if not args.scale > 0:
        sys.exit("eval_records.py: --scale must be above 0")
    parts, unscored = [], 0
    try:
        for path in args.corpus:
            recs, n = records_of(path, args.scale)
            parts.append(recs)
            unscored += n
    except (OSError, positions.BadLine) as e:
        sys.exit("eval_records.py: %s" % e)
    recs = np.concatenate(parts)
    if len(recs) == 0:
        sys.exit("eval_records.py: no position with an EVAL in %s" % " ".join(args.corpus))
    tmp = args.out + ".tmp"
    positions.write_records(tmp, recs)
    os.replace(tmp, args.out)
    print("%s: %d positions with their game's score, %d without one left out" % (args.out, len(recs), unscored))


if __name__ == "__main__":
    main()
