#!/usr/bin/env python3
"""Whole-engine figures: how fast "?" makes the engine move in xboard mode,
and the peak resident size with the default configuration.

Usage: bench/engine_figures.py [path/to/quarlo]   (default: build/quarlo)
The engine runs in a fresh temporary directory, so no Quarlo.rc is read.
"""
import os
import random
import statistics
import sys
import tempfile
import time

from engine_pipe import EnginePipe

ENGINE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/quarlo")


class Engine(EnginePipe):
    def __init__(self, workdir):
        super().__init__(ENGINE, workdir)

    def peak_rss_kb(self):
        with open(f"/proc/{self.p.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return -1

    def quit(self):
        self.send("quit")
        self.p.wait(timeout=30)


def move_now_latency(trials):
    """Seconds from "?" to the "move" line, "?" sent in the second iteration
    or later of a search that was given ten minutes."""
    lat = []
    with tempfile.TemporaryDirectory() as d:
        e = Engine(d)
        for line in ("xboard", "protover 2", "easy", "post"):
            e.send(line)
        for k in range(trials):
            e.send("new")
            e.send("st 600")
            e.send("go")
            e.wait_for("\n 2 ")  # the first thinking line: iteration 2
            time.sleep(random.uniform(0.0, 1.5))
            e.send("?")
            t0 = time.monotonic()
            t1 = e.wait_for("move ")
            lat.append(t1 - t0)
        e.quit()
    return lat


def peak_rss_of_a_game(plies):
    """Peak resident size (kB) after the engine played both sides with
    pondering on between the moves, then analysed for a while."""
    with tempfile.TemporaryDirectory() as d:
        e = Engine(d)
        for line in ("xboard", "protover 2", "new", "hard", "st 1", "go"):
            e.send(line)
        for _ in range(plies):
            e.wait_for("move ")
            time.sleep(0.3)  # let it ponder
            e.send("go")  # now it plays the other side
        e.wait_for("move ")
        e.send("force")
        e.send("analyze")
        time.sleep(3)
        e.send("exit")
        e.send("ping 1")
        e.wait_for("pong 1")
        rss = e.peak_rss_kb()
        e.quit()
    return rss


def main():
    random.seed(1)
    lat = move_now_latency(10)
    print("move-now latency over %d searches: median %.1f ms, max %.1f ms"
          % (len(lat), 1000 * statistics.median(lat), 1000 * max(lat)))
    rss = peak_rss_of_a_game(20)
    print("peak resident size (default configuration): %.1f MB" % (rss / 1024.0))


if __name__ == "__main__":
    main()
