#!/usr/bin/env python3
"""The installed engine in the real XBoard, under an Xvfb of the test's own,
with the command lines of README.md and doc/engine.md.

    xboard_test.py local BUILD_DIR CMAKE   one local game between two engines
    xboard_test.py ics BUILD_DIR CMAKE     a bughouse game on a fake server

Both install the build tree into a temporary DESTDIR first and put its bin/
on PATH, so that "quarlo" in the command lines is the installed engine.
Time-outs only catch a hang.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77
HANG_SECONDS = 150
XBOARD = shutil.which("xboard") or ("/usr/games/xboard" if os.path.exists("/usr/games/xboard") else None)


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def install(build, cmake, tmp):
    dest = os.path.join(tmp, "dest")
    env = dict(os.environ, DESTDIR=dest)
    subprocess.run([cmake, "--install", build, "--prefix", "/usr"], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(dest, "usr")


def start_xvfb(tmp):
    """An X server on a display it picks itself; returns (process, display)."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as f:
        while not number.endswith(b"\n"):
            c = f.read(1)
            if not c:
                break
            number += c
    check(number.strip().isdigit(), "Xvfb did not start")
    return proc, ":" + number.decode().strip()


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def environment(tmp, prefix, display):
    home = os.path.join(tmp, "home")
    os.makedirs(home, exist_ok=True)
    return dict(os.environ, HOME=home, DISPLAY=display, PATH=os.path.join(prefix, "bin") + ":" + os.environ["PATH"])


# Options the test adds to the README's lines: a debug file to read, no
# settings saved, no dialog at the end.
def test_options(tmp):
    return ["-debug", "-nameOfDebugFile", os.path.join(tmp, "xboard.debug"), "-saveSettingsOnExit", "false",
            "-settingsFile", os.path.join(tmp, "xboard.settings"), "-xexit"]


def debug_lines(debug, tag):
    """The texts of XBoard's debug lines "MS TAG : text" in order: "<first" for
    what the first engine printed, ">first" for what it was sent."""
    out = []
    for line in debug.splitlines():
        parts = line.split(" ", 1)
        if len(parts) == 2 and parts[1].startswith(tag):
            out.append(parts[1].split(":", 1)[1].strip() if ":" in parts[1] else "")
    return out


def moves_of(lines):
    return [l[5:] for l in lines if l.startswith("move ")]


def book_lines(path):
    with open(path) as f:
        return [re.sub(r"[\s!?=]", "", re.sub(r"/[^/]*/", "", l)) for l in f]


def local(build, cmake, tmp):
    prefix = install(build, cmake, tmp)
    xvfb, display = start_xvfb(tmp)
    env = environment(tmp, prefix, display)
    home = env["HOME"]
    try:
        # The README's two-engine line, at a short control; the game is
        # called a draw after a dozen moves, and nobody ponders.
        command = [XBOARD, "-variant", "bughouse",
                   "-fcp", f"quarlo --strong --dir {home}/.quarlo/first", "-scp", f"quarlo --dir {home}/.quarlo/second",
                   "-tc", "0:10", "-inc", "0", "-mg", "1", "-sgf", os.path.join(tmp, "game.pgn")]
        short = ["-adjudicateDrawMoves", "12", "-xponder"]
        proc = subprocess.Popen(command + short + test_options(tmp), env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            proc.wait(HANG_SECONDS)
        except subprocess.TimeoutExpired:
            stop(proc)
            fail("XBoard did not finish its one game")
    finally:
        stop(xvfb)
    with open(os.path.join(tmp, "xboard.debug"), errors="replace") as f:
        debug = f.read()
    book = book_lines(os.path.join(prefix, "share/quarlo/bug.opn"))
    first, second = debug_lines(debug, "<first"), debug_lines(debug, "<second")
    for name, lines in (("first", first), ("second", second)):
        check(any("copied the books from" in l for l in lines), name + " engine was not given the books")
        check(not any("No .OPN opening book found." in l for l in lines), name + " engine found no text book")
        check(any(l.startswith("Book moves: ") for l in lines), name + " engine played no book move")
    played = []
    # The game's moves in the order they were played: first is White.
    white, black = moves_of(first), moves_of(second)
    for i in range(max(len(white), len(black))):
        played += white[i:i + 1] + black[i:i + 1]
    check(len(played) >= 4, "fewer than four moves were played: %r" % played)
    line = "".join(played[:2])
    check(any(l.startswith(line) for l in book), "the first moves %r are no line of bug.opn" % played[:2])
    with open(os.path.join(tmp, "game.pgn")) as f:
        pgn = f.read()
    check('[Variant "bughouse"]' in pgn and "Quarlo" in pgn, "XBoard saved no game")
    print("first moves: " + " ".join(played[:8]))
    print("PASS")


def ics(build, cmake, tmp):
    prefix = install(build, cmake, tmp)
    port_file, transcript = os.path.join(tmp, "port"), os.path.join(tmp, "transcript.txt")
    server = subprocess.Popen([sys.executable, os.path.join(HERE, "fake_ics.py"), port_file, transcript,
                               str(HANG_SECONDS - 30)])
    deadline = time.time() + 30
    while not os.path.exists(port_file) and time.time() < deadline and server.poll() is None:
        time.sleep(0.05)
    check(os.path.exists(port_file), "the fake server did not start")
    with open(port_file) as f:
        port = f.read()
    xvfb, display = start_xvfb(tmp)
    env = environment(tmp, prefix, display)
    home = env["HOME"]
    xboard = None
    try:
        # The README's zippy line, with the fake server for the chess server.
        command = [XBOARD, "-ics", "-icshost", "127.0.0.1", "-icsport", port, "-zp",
                   "-zippyVariants", "bughouse", "-zippyBughouse", "2",
                   "-fcp", f"quarlo --strong --dir {home}/.quarlo/ics"]
        # XBoard reads the terminal in ICS mode and leaves at its end: give it
        # one that stays open.
        xboard = subprocess.Popen(command + test_options(tmp), env=env, stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            status = server.wait(HANG_SECONDS)
        except subprocess.TimeoutExpired:
            stop(server)
            status = -1
    finally:
        if xboard:
            stop(xboard)
        stop(xvfb)
    with open(transcript) as f:
        talk = f.read()
    with open(os.path.join(tmp, "xboard.debug"), errors="replace") as f:
        debug = f.read()
    print(talk)
    check(status == 0 and talk.rstrip().endswith("END: game over"), "the game on the server did not finish")
    told = debug_lines(debug, ">first")
    check("partner Alice" in told, "the engine was not told its partner")
    for holding in ("holding [P] []", "holding [PN] []"):
        check(any(t.startswith(holding) for t in told), "the engine did not get " + holding)
    check("ptell sit" in told and "ptell go" in told, "the partner's tells did not reach the engine")
    client = [l[3:] for l in talk.splitlines() if l.startswith("C: ")]
    check("ptell Ok, I sit next move. Tell me when to go." in client, "the engine did not answer the sit")
    moves = [l[3:] for l in talk.splitlines() if l.startswith("C: ") and re.match(r"^([PNBRQ]@|[a-h][1-8])[a-h][1-8]", l[3:])]
    check(len(moves) == 2, "the server did not get the engine's two moves: %r" % moves)
    engine_moves = moves_of(debug_lines(debug, "<first"))
    check(engine_moves[:2] == moves, "the moves on the server %r are not the engine's %r" % (moves, engine_moves))
    print("PASS")


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("local", "ics"):
        print(__doc__)
        return 2
    missing = [name for name, found in (("xboard", XBOARD), ("Xvfb", shutil.which("Xvfb"))) if not found]
    if missing:
        print("SKIP: %s not installed (scripts/bootstrap installs it)" % " and ".join(missing))
        return SKIP
    with tempfile.TemporaryDirectory(prefix="quarlo-xboard-") as tmp:
        (local if sys.argv[1] == "local" else ics)(sys.argv[2], sys.argv[3], tmp)
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main())
