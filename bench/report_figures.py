#!/usr/bin/env python3
"""Figures of the match report in headless Chromium.

    python3 bench/report_figures.py build

1. A 200-game report (random legal games of 80 to 220 plies, the runner's
   PGN with clocks): its size, the time to write it, and the time from the
   start of loading until the page is drawn (the page records it), median of
   five loads.
2. A 300-ply game: 300 steps forward by the page's own script, each timed
   with performance.now() including the layout it causes; median, 99th
   percentile and max of three loads. A busy machine shows in the maximum.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time


def chromium(url, profile, extra=()):
    args = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        args.append("--no-sandbox")
    args += list(extra) + ["--dump-dom", url]
    return subprocess.run(args, capture_output=True, text=True, timeout=300).stdout


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    games = os.path.join(build, "bench", "report_games")
    runner = os.path.join(build, "bughouse-match")
    with tempfile.TemporaryDirectory() as tmp:
        pgn = os.path.join(tmp, "g200.pgn")
        with open(pgn, "w") as f:
            subprocess.run([games, "200", "80", "220", "1"], stdout=f, check=True)
        html = os.path.join(tmp, "g200.html")
        t0 = time.perf_counter()
        subprocess.run([runner, "--html", html, "--from-pgn", pgn], check=True, capture_output=True)
        write_s = time.perf_counter() - t0
        plies = sum(1 for _ in re.finditer(r"\d+[AaBb]\.\s", open(pgn).read()))
        size = os.path.getsize(html)
        drawn = []
        for k in range(5):
            dom = chromium("file://" + html + "#game=200&ply=100", os.path.join(tmp, "p%d" % k))
            m = re.search(r'data-drawn-ms="([\d.]+)"', dom)
            drawn.append(float(m.group(1)))
        print("200-game report: %d plies, %.2f MB (%d bytes), written in %.2f s" % (plies, size / 1e6, size, write_s))
        print("  drawn after %.0f ms (median of 5; min %.0f, max %.0f)" % (statistics.median(drawn), min(drawn), max(drawn)))

        pgn = os.path.join(tmp, "g300.pgn")
        with open(pgn, "w") as f:
            subprocess.run([games, "1", "300", "300", "2"], stdout=f, check=True)
        html = os.path.join(tmp, "g300.html")
        subprocess.run([runner, "--html", html, "--from-pgn", pgn], check=True, capture_output=True)
        print("300 steps through a 300-ply game (three loads), per step:")
        for k in range(3):
            dom = chromium("file://" + html + "#game=1&ply=0&bench=300", os.path.join(tmp, "steps%d" % k),
                           ["--window-size=1400,900"])
            m = re.search(r'data-steps="([^"]*)"', dom)
            steps = sorted(float(x) for x in m.group(1).split())
            print("  median %.2f ms, 99th percentile %.2f ms, max %.2f ms" %
                  (statistics.median(steps), steps[int(0.99 * len(steps)) - 1], steps[-1]))
        print("  (load average while measuring: %.1f on %d cores)" % (os.getloadavg()[0], os.cpu_count()))


if __name__ == "__main__":
    main()
