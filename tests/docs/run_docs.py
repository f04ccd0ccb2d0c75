#!/usr/bin/env python3
"""Runs the commands that the README and the manuals show as runnable, on a
build, and compares what they print with what the text says.

    run_docs.py BUILD_DIR SOURCE_DIR [FILE.md ...]   (default: README.md doc/*.md)

A runnable example is a fenced block whose info string is "sh run":

    ```sh run
    $ build/bughouse-match --stats "1 2 4 6 3"
    Pairs 16: engines 1+2 pentanomial 1 2 4 6 3, Elo +88.7 (-8.3 to +202.1), LOS 96.3%
    ```

A line starting with "$ " is a command (a line ending in a backslash goes on
on the next line); the lines after it, up to the next command, are what it
must print on standard output, exactly; a line "..." stands for any number
of lines. A command with no lines after it must only succeed. Every command
must exit with status 0. Each block runs in a fresh directory that holds
links to the build (build/) and to the source's bench/, data/, doc/, openings/ and
scripts/, with the build on PATH, so that both "build/quarlo" and an
installed name such as "quarlo" work; the commands of a block share it.
Blocks marked plain "sh" are shown but not run (a GUI, a cluster, make).
The time-out only catches a hang.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

HANG_SECONDS = 600
LINKED = ["bench", "data", "doc", "openings", "scripts"]


def blocks(path):
    """(first line number, [(line number, command, [expected lines])]) for
    each runnable block of a Markdown file."""
    found = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        m = re.match(r"^(\s*)```(.*)$", lines[i])
        if not m:
            i += 1
            continue
        indent, info = len(m.group(1)), m.group(2).split()
        start = i + 1
        i += 1
        body = []
        while i < len(lines) and not re.match(r"^\s*```\s*$", lines[i]):
            body.append((i + 1, lines[i][indent:]))
            i += 1
        i += 1
        if info != ["sh", "run"]:
            continue
        commands = []
        k = 0
        while k < len(body):
            number, text = body[k]
            if not text.startswith("$ "):
                raise SystemExit(f"{path}:{number}: a runnable block must start with a '$ ' command")
            command = text[2:]
            k += 1
            while command.endswith("\\") and k < len(body):
                command += "\n" + body[k][1]
                k += 1
            expected = []
            while k < len(body) and not body[k][1].startswith("$ "):
                expected.append(body[k][1])
                k += 1
            commands.append((number, command, expected))
        found.append((start, commands))
    return found


def matches(expected, got):
    """Whether the lines got fit the expected lines, where "..." is any run."""
    if not expected:
        return not got
    if expected[0] == "...":
        return any(matches(expected[1:], got[j:]) for j in range(len(got) + 1))
    return bool(got) and got[0] == expected[0] and matches(expected[1:], got[1:])


def run_block(build, source, path, start, commands):
    failures = []
    with tempfile.TemporaryDirectory(prefix="quarlo-docs-") as work:
        os.symlink(build, os.path.join(work, "build"))
        for name in LINKED:
            os.symlink(os.path.join(source, name), os.path.join(work, name))
        home = os.path.join(work, "home")
        os.mkdir(home)
        env = dict(os.environ, HOME=home, PATH=build + os.pathsep + os.environ.get("PATH", ""))
        for number, command, expected in commands:
            try:
                r = subprocess.run(["bash", "-c", command], cwd=work, env=env, stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, errors="replace", timeout=HANG_SECONDS)
                status, out, err = r.returncode, r.stdout, r.stderr
            except subprocess.TimeoutExpired:
                status, out, err = "hang", "", f"no end after {HANG_SECONDS} s"
            got = out.split("\n")
            if got and got[-1] == "":
                got.pop()
            wrong = []
            if status != 0:
                wrong.append(f"exit status {status}")
            if expected and not matches(expected, got):
                wrong.append("output differs")
            if wrong:
                failures.append(f"FAIL {path}:{number}: {', '.join(wrong)}\n  $ {command}\n"
                                + "".join(f"  expected: {l}\n" for l in expected)
                                + "".join(f"  got:      {l}\n" for l in got)
                                + "".join(f"  stderr:   {l}\n" for l in err.splitlines()[:10]))
                break
    return failures


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    build, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    files = sys.argv[3:] or [os.path.join(source, "README.md")] + sorted(glob.glob(os.path.join(source, "doc", "*.md")))
    failures, ran = [], 0
    for path in files:
        shown = os.path.relpath(path, source)
        for start, commands in blocks(path):
            result = run_block(build, source, shown, start, commands)
            ran += len(commands)
            print(("ok   " if not result else "") + f"{shown}:{start}: {len(commands)} command(s)")
            for f in result:
                print(f, end="")
            failures += result
    if ran == 0:
        print("no runnable commands found")
        return 1
    print(f"{ran} commands, {len(failures)} failed block(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
