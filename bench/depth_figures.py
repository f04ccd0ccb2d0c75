#!/usr/bin/env python3
"""Search figures over the xboard protocol, for any engine that plays
bughouse: the depth completed in 1 s and in 5 s, the nodes per second, the
nodes it takes to complete depth 8 and the growth of the tree per ply (the
geometric mean of nodes(d) / nodes(d-1) for d = 5 .. 8), on the positions of
the search benchmark (bench/bench_positions.h).

Usage: bench/depth_figures.py [--times 1,5] [--depth 8] "ENGINE COMMAND" ...
  e.g. bench/depth_figures.py build/quarlo "build/quarlo --strong" /usr/games/fairy-stockfish
Each engine runs in a fresh temporary directory. Release builds, a quiet
machine: these are wall-clock searches.
"""
import argparse
import math
import os
import re
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_pipe import EnginePipe  # noqa: E402

# The positions of bench/bench_positions.h, the hands in the placement.
POSITIONS = [
    ("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 1", "PN", "pb"),
    ("r1b2rk1/pp1nqppp/2p1pn2/3p4/2PP4/2NBPN2/PP3PPP/R2Q1RK1 w - - 0 1", "P", "np"),
    ("r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - - 0 1", "BP", "p"),
    ("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R b KQkq - 0 1", "N", "PP"),
    ("rnb1kb1r/pp3ppp/4pn2/q1pp4/3P4/2P1PN2/PP1N1PPP/R1BQKB1R w KQkq - 0 1", "Q", "r"),
]

THINKING = re.compile(r"^\s*(\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\b")


class Engine(EnginePipe):
    def __init__(self, command, workdir):
        argv = shlex.split(command)
        if os.path.exists(argv[0]):
            argv[0] = os.path.abspath(argv[0])
        super().__init__(argv, workdir)
        self.send("xboard")
        self.send("protover 2")
        self.send("ping 1")
        self.lines_until("pong 1", timeout=30)
        self.send("variant bughouse")

    def think(self, index, seconds):
        """The thinking lines (depth, time in cs, nodes) of one timed search."""
        fen, white, black = POSITIONS[index]
        board, rest = fen.split(" ", 1)
        self.send("new")
        self.send("force")
        self.send("post")
        self.send("easy")
        self.send(f"setboard {board}[{white}{black}] {rest}")
        self.send(f"holding [{white}] [{black.upper()}]")
        self.send(f"st {seconds}")
        self.send("go")
        lines = []
        for line in self.lines_until("move ", timeout=seconds * 4 + 60, prefix=True):
            m = THINKING.match(line)
            if m:
                lines.append((int(m.group(1)), int(m.group(3)), int(m.group(4))))
        return lines

    def quit(self):
        self.send("quit")
        try:
            self.p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.p.kill()


def completed(lines):
    """Nodes and time at the last line of each depth."""
    by_depth = {}
    for depth, cs, nodes in lines:
        by_depth[depth] = (cs, nodes)
    return by_depth


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--times", default="1,5")
    ap.add_argument("--depth", type=int, default=8)
    ap.add_argument("engines", nargs="+")
    args = ap.parse_args()
    times = [int(t) for t in args.times.split(",")]
    deep = args.depth
    print("| engine | pos | " + " | ".join(f"depth {t} s | n/s {t} s" for t in times) +
          f" | nodes to depth {deep} | growth per ply |")
    print("|---|---|" + "---|---|" * len(times) + "---|---|")
    for command in args.engines:
        with tempfile.TemporaryDirectory() as d:
            e = Engine(command, d)
            for i in range(len(POSITIONS)):
                cells = []
                for t in times:
                    lines = e.think(i, t)
                    by = completed(lines)
                    depth = max(by) if by else 0
                    cs, nodes = by[depth] if by else (0, 0)
                    nps = nodes * 100 / cs if cs else 0
                    cells += [str(depth), f"{nps / 1e6:.2f}M"]
                # The deepest search (the last) gives the profile.
                by = completed(lines)
                to_deep = by.get(deep, (0, 0))[1]
                ratios = [by[k][1] / by[k - 1][1] for k in range(5, deep + 1)
                          if k in by and k - 1 in by and by[k - 1][1] > 0]
                growth = math.exp(sum(math.log(r) for r in ratios) / len(ratios)) if ratios else 0
                print(f"| {command} | {i + 1} | " + " | ".join(cells) +
                      f" | {to_deep if to_deep else 'not reached'} | {growth:.2f} |", flush=True)
            e.quit()


if __name__ == "__main__":
    main()
