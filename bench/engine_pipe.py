"""An engine process over pipes, for the benchmark scripts: lines in, and
its output read as it comes, with a deadline on every wait."""
import os
import select
import subprocess
import time


class EnginePipe:
    def __init__(self, path, workdir, merge_stderr=False):
        # path: the program, or its command line as a list
        argv = path if isinstance(path, list) else [path]
        self.p = subprocess.Popen(argv, cwd=workdir, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT if merge_stderr else None, bufsize=0)
        self.buf = b""

    def send(self, line):
        self.p.stdin.write((line + "\n").encode())

    def _read(self, deadline, what):
        """Adds what the engine printed next to the buffer."""
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError(what)
        ready, _, _ = select.select([self.p.stdout], [], [], left)
        if ready:
            chunk = os.read(self.p.stdout.fileno(), 65536)
            if not chunk:
                raise EOFError(what)
            self.buf += chunk

    def wait_for(self, needle, timeout=120.0):
        """Reads until needle appears; returns the time it was seen."""
        data = needle.encode()
        deadline = time.monotonic() + timeout
        while True:
            at = self.buf.find(data)
            if at >= 0:
                seen = time.monotonic()
                self.buf = self.buf[at + len(data):]
                return seen
            self._read(deadline, needle)

    def lines_until(self, last, timeout=120.0, prefix=False):
        """The lines read up to and including the one equal to last (or,
        with prefix, the first that starts with it)."""
        got = []
        deadline = time.monotonic() + timeout
        while True:
            while b"\n" in self.buf:
                line, self.buf = self.buf.split(b"\n", 1)
                text = line.decode(errors="replace").rstrip("\r")
                got.append(text)
                if text == last or (prefix and text.startswith(last)):
                    return got
            self._read(deadline, last)
