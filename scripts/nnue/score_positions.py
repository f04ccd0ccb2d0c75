#!/usr/bin/python3
"""Scores the positions of a corpus by a fixed-depth search and writes the
network's training data (positions.py describes both formats).

Usage: scripts/nnue/score_positions.py CORPUS... --out FILE
           [--engine fairy|quarlo] [--depth N] [--jobs N] [--work DIR]

The corpus is cut into chunks of --chunk lines; each chunk scored is kept
in the work directory (FILE.parts by default) as soon as it is done, so
that a run stopped part-way goes on where it stopped when started again
with the same arguments. The chunks are scored in --jobs processes, each
with its own engine, and joined into FILE at the end.

  fairy   Fairy-Stockfish over UCI (variant bughouse, "position fen" with
          the hands in the FEN), "go depth N"
  quarlo  the strong mode over xboard (setboard, holding, analyze), the
          score of its iteration N (or of a mate found sooner)
"""
import argparse
import hashlib
import multiprocessing
import os
import re
import shlex
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))
import positions  # noqa: E402
from engine_pipe import EnginePipe  # noqa: E402

UCI_SCORE = re.compile(r"\bscore (cp|mate) (-?\d+)")
XB_THINKING = re.compile(r"^\s*(\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\b")
# The strong mode's mate scores lie beyond this (INF - 1000).
QUARLO_MATE_LIMIT = 29000
SEARCH_TIMEOUT = 600.0
QUARLO_SILENCE = 5.0


class Fairy(EnginePipe):
    def __init__(self, command, workdir, depth):
        super().__init__(shlex.split(command), workdir)
        self.depth = depth
        self.send("uci")
        self.lines_until("uciok", timeout=30)
        self.send("setoption name UCI_Variant value bughouse")
        self.send("setoption name Threads value 1")
        self.send("isready")
        self.lines_until("readyok", timeout=30)

    def score(self, fen):
        self.send("ucinewgame")
        self.send("position fen " + fen)
        self.send("go depth %d" % self.depth)
        last = None
        lines = self.lines_until("bestmove", timeout=SEARCH_TIMEOUT, prefix=True)
        for line in lines:
            m = UCI_SCORE.search(line)
            if m and " upperbound" not in line and " lowerbound" not in line:
                last = m
        if last is None:
            return None
        self.best = lines[-1].split()[1] if len(lines[-1].split()) > 1 else ""
        v = int(last.group(2))
        if last.group(1) == "mate":
            return positions.MATE_SCORE if v > 0 else -positions.MATE_SCORE
        return v

    def quit(self):
        self.send("quit")
        self.p.wait(timeout=30)


class Quarlo(EnginePipe):
    def __init__(self, command, workdir, depth):
        super().__init__(shlex.split(command), workdir)
        self.depth = depth
        self.n = 0
        self.send("xboard")
        self.send("protover 2")
        self.ping()
        self.send("variant bughouse")

    def ping(self):
        self.n += 1
        self.send("ping %d" % self.n)
        self.lines_until("pong %d" % self.n, timeout=30)

    def score(self, fen):
        """The score of the last iteration of depth N of an analysis, which
        is ended once iteration N + 1 shows or a mate is found."""
        board, hands, side = positions.parse_fen(fen)
        white = "".join(k * hands[i] for i, k in enumerate(positions.HAND_KINDS))
        black = "".join(k * hands[5 + i] for i, k in enumerate(positions.HAND_KINDS))
        self.send("new")
        self.send("force")
        self.send("post")
        self.send("setboard " + fen)
        self.send("holding [%s] [%s]" % (white, black))
        self.send("analyze")
        last = None
        deadline = time.monotonic() + SEARCH_TIMEOUT
        while True:
            # A side with no move (mated, stalemated) shows no iteration at
            # all: silence for a while ends the wait with no score.
            try:
                line = self.next_line(min(deadline, time.monotonic() + QUARLO_SILENCE))
            except TimeoutError:
                break
            if line.startswith(("Illegal", "Error", "tellusererror")):
                break
            m = XB_THINKING.match(line)
            if not m:
                continue
            depth, v = int(m.group(1)), int(m.group(2))
            if depth > self.depth:
                break
            last = v
            if abs(v) >= QUARLO_MATE_LIMIT:
                break
        self.send("exit")
        self.ping()
        if last is None:
            return None
        if abs(last) >= QUARLO_MATE_LIMIT:
            return positions.MATE_SCORE if last > 0 else -positions.MATE_SCORE
        return last

    def next_line(self, deadline):
        while b"\n" not in self.buf:
            self._read(deadline, "a thinking line")
        line, self.buf = self.buf.split(b"\n", 1)
        return line.decode(errors="replace").rstrip("\r")

    def quit(self):
        self.send("quit")
        self.p.wait(timeout=30)


ENGINES = {"fairy": (Fairy, "/usr/games/fairy-stockfish"), "quarlo": (Quarlo, "build/quarlo --strong")}


def captures(fen, move):
    """Whether a move in coordinates ("e4d5", "P@e4") takes a piece."""
    if len(move) < 4 or move[1] == "@":
        return False
    board, _, _ = positions.parse_fen(fen)
    to = (ord(move[3]) - ord("1")) * 8 + ord(move[2]) - ord("a")
    return 0 <= to < 64 and board[to] != 0


def score_chunk(task):
    """Scores one chunk of lines into its part file; returns (done, skipped)."""
    args, index, lines, part = task
    cls, _ = ENGINES[args.engine]
    command = args.command or ENGINES[args.engine][1]
    argv = shlex.split(command)
    if os.path.exists(argv[0]):
        argv[0] = os.path.abspath(argv[0])
    records, skipped = [], 0
    with tempfile.TemporaryDirectory() as d:
        engine = cls(shlex.join(argv), d, args.depth)
        for line in lines:
            try:
                fen, result = positions.parse_corpus_line(line)
                positions.parse_fen(fen)
            except positions.BadLine as e:
                print("skipped: %s" % e, file=sys.stderr)
                skipped += 1
                continue
            s = engine.score(fen)
            if s is None or (args.skip_captures and captures(fen, getattr(engine, "best", ""))):
                skipped += 1
                continue
            records.append(positions.make_record(fen, result, s))
        engine.quit()
    out = np.concatenate(records) if records else np.zeros(0, dtype=positions.RECORD)
    tmp = part + ".tmp"
    positions.write_records(tmp, out)
    os.replace(tmp, part)  # a part file exists only when it is whole
    return len(out), skipped


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("corpus", nargs="+")
    ap.add_argument("--out", required=True)
    ap.add_argument("--engine", choices=sorted(ENGINES), default="fairy")
    ap.add_argument("--command", help="the engine's command line (default: the engine's usual one)")
    ap.add_argument("--depth", type=int, default=8)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--chunk", type=int, default=500)
    ap.add_argument("--work", help="where the chunks are kept (default: OUT.parts)")
    ap.add_argument("--skip-captures", action="store_true",
                    help="leave out the positions whose best move takes a piece (fairy): their score "
                         "is the capture's, not the position's")
    args = ap.parse_args()
    if args.depth < 1 or args.jobs < 1 or args.chunk < 1:
        ap.error("--depth, --jobs and --chunk must be at least 1")

    lines = []
    for path in args.corpus:
        with open(path, encoding="utf-8") as f:
            lines += [ln for ln in f if ln.strip() and not ln.startswith("#")]
    # The work directory belongs to one set of arguments: a different corpus
    # or depth starts afresh rather than mixing scores.
    ident = hashlib.sha1(("%s %s %d %d %s %s" % (args.engine, args.command, args.depth, args.chunk,
                                                 args.skip_captures, "".join(lines))).encode()).hexdigest()[:12]
    work = args.work or args.out + ".parts"
    work = os.path.join(work, ident)
    os.makedirs(work, exist_ok=True)
    tasks = []
    for i in range(0, len(lines), args.chunk):
        part = os.path.join(work, "chunk-%06d.bin" % (i // args.chunk))
        if not os.path.exists(part):
            tasks.append((args, i // args.chunk, lines[i:i + args.chunk], part))
    chunks = (len(lines) + args.chunk - 1) // args.chunk
    print("%d positions in %d chunks, %d to score" % (len(lines), chunks, len(tasks)), flush=True)
    skipped = 0
    if tasks:
        with multiprocessing.Pool(args.jobs) as pool:
            for n, (done, skip) in enumerate(pool.imap_unordered(score_chunk, tasks), 1):
                skipped += skip
                print("chunk %d of %d done (%d scored, %d skipped)" % (n, len(tasks), done, skip), flush=True)
    parts = [positions.read_records(os.path.join(work, "chunk-%06d.bin" % c)) for c in range(chunks)]
    out = np.concatenate(parts) if parts else np.zeros(0, dtype=positions.RECORD)
    tmp = args.out + ".tmp"
    positions.write_records(tmp, out)
    os.replace(tmp, args.out)
    print("%d positions written to %s (%d skipped in this run)" % (len(out), args.out, skipped))


if __name__ == "__main__":
    main()
