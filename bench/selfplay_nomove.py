#!/usr/bin/env python3
"""Self-play at about 10 ms a move: does every turn of the engine end with a
move?

One engine process plays both sides of every game under "level 0 0:01 0",
with "time 100" and "otim 100" before every move. Each turn is "go" followed
by "ping N"; the turn is over at "pong N" (the ping ends the pondering that
follows a move). A turn that printed neither a "move" line nor a result line
is counted as a turn without a move, and the same side is sent "go" again.
A game ends at a result line or at the ply cap.

A build configured with -DQUARLO_COUNT_FALLBACK=ON also writes
"fallback-move <how>" on standard error whenever it plays a move although
no iteration of its search was accepted; standard error is read together
with standard output, so those lines are counted per turn (standard output
is the same as in a normal build).

Usage: bench/selfplay_nomove.py [path/to/quarlo] [games] [ply cap]
       (defaults: build/quarlo 2000 400; 2,000 games take about an hour)
A counting build:
  cmake -S . -B build-count -DQUARLO_COUNT_FALLBACK=ON
  cmake --build build-count -j4 --target quarlo
The engine runs in a fresh temporary directory, so neither a configuration
file nor a book is read. Progress goes to standard error, the figures to
standard output.
"""
import os
import sys
import tempfile
import time

from engine_pipe import EnginePipe

ENGINE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/quarlo")
GAMES = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
PLY_CAP = int(sys.argv[3]) if len(sys.argv) > 3 else 400
# Only a hang takes this long.
TURN_TIMEOUT = 60.0
RESULTS = ("1-0 {", "0-1 {", "1/2-1/2 {")
FALLBACK_TAG = "fallback-move "


def main():
    with tempfile.TemporaryDirectory() as workdir:
        e = EnginePipe(ENGINE, workdir, merge_stderr=True)
        e.send("xboard")
        e.send("protover 2")
        pings = 0
        turns = moves = no_move = fallbacks = capped = 0
        fallback_kinds = {}
        examples = []
        started = time.monotonic()
        for game in range(1, GAMES + 1):
            e.send("new")
            e.send("level 0 0:01 0")
            played = []
            over = False
            while not over and len(played) < PLY_CAP:
                e.send("time 100")
                e.send("otim 100")
                e.send("go")
                pings += 1
                e.send("ping %d" % pings)
                try:
                    lines = e.lines_until("pong %d" % pings, TURN_TIMEOUT)
                except TimeoutError:
                    sys.exit("no answer to %r within %.0f s" % ("pong %d" % pings, TURN_TIMEOUT))
                except EOFError:
                    sys.exit("the engine ended")
                turns += 1
                move = None
                for text in lines:
                    if text.startswith("move "):
                        move = text[5:]
                    elif text.startswith(RESULTS):
                        over = True
                    elif text.startswith(FALLBACK_TAG):
                        fallbacks += 1
                        kind = text[len(FALLBACK_TAG):]
                        fallback_kinds[kind] = fallback_kinds.get(kind, 0) + 1
                if move:
                    moves += 1
                    played.append(move)
                elif not over:
                    no_move += 1
                    if len(examples) < 5:
                        examples.append(" ".join(played))
            if not over:
                capped += 1
            if game % 100 == 0:
                print("%d games, %d moves, %d turns without a move, %d fallback moves, %.0f s"
                      % (game, moves, no_move, fallbacks, time.monotonic() - started),
                      file=sys.stderr, flush=True)
        e.send("quit")
        e.p.wait(timeout=TURN_TIMEOUT)
    print("engine: %s" % ENGINE)
    print("games: %d (%d ended at the cap of %d plies)" % (GAMES, capped, PLY_CAP))
    print("turns: %d, moves: %d" % (turns, moves))
    print("turns without a move: %d" % no_move)
    print("moves of the no-iteration rule: %d %s" % (fallbacks, fallback_kinds or ""))
    for line in examples:
        print("no move after: %s" % line)
    print("seconds: %.0f" % (time.monotonic() - started))


if __name__ == "__main__":
    main()
