#!/usr/bin/env python3
"""The time from a moment of a game (a move read and relayed) to a watcher
of bughouse-match --serve having it, over the page's WebSocket:

    bench/watch_latency.py [BUILD_DIR] [CONCURRENCY]

Plays one pair of Quarlo games at 0:05 (CONCURRENCY 1: in the runner's own
process; 2: in two workers) with a watcher that takes every message, and
prints the median and maximum of its "game" messages' delay in
milliseconds: when the watcher has read the message, less the moment's
"at". Both are read on the machine's monotonic clock, which the runner's
clocks use as well; "at" is whole milliseconds, so a figure is up to one
millisecond above the delay.
"""
import json
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import time


def frame(buf):
    """(opcode, payload, bytes used) of the first whole frame of buf, or None."""
    if len(buf) < 2:
        return None
    n, at = buf[1] & 0x7F, 2
    if n == 126:
        if len(buf) < 4:
            return None
        n, at = int.from_bytes(buf[2:4], "big"), 4
    elif n == 127:
        if len(buf) < 10:
            return None
        n, at = int.from_bytes(buf[2:10], "big"), 10
    if len(buf) < at + n:
        return None
    return buf[0] & 0x0F, buf[at:at + n], at + n


def messages(sock):
    """The server's messages (its frames are unmasked, and a long message
    comes in fragments), as they come."""
    buf, op, parts = b"", None, b""
    while True:
        f = frame(buf)
        if f:
            fin = buf[0] & 0x80
            buf = buf[f[2]:]
            if f[0]:
                op, parts = f[0], b""
            parts += f[1]
            if fin:
                yield op, parts
            continue
        d = sock.recv(1 << 16)
        if not d:
            return
        buf += d


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "build"))
    concurrency = sys.argv[2] if len(sys.argv) > 2 else "1"
    with tempfile.TemporaryDirectory() as work:
        out = open(os.path.join(work, "out.txt"), "w+")
        match = subprocess.Popen([os.path.join(build, "bughouse-match"), "--games", "2", "--tc", "0:05", "--seed", "1",
                                  "--concurrency", concurrency, "--serve", "0", "--dir", os.path.join(work, "d"),
                                  "--pgn", os.path.join(work, "m.pgn")], stdout=out, stderr=subprocess.STDOUT)
        for _ in range(400):
            m = re.search(r"Watch the games at http://([^:/]+):(\d+)/", open(out.name).read())
            if m:
                break
            time.sleep(0.05)
        else:
            sys.exit("no address printed")
        sock = socket.create_connection((m.group(1), int(m.group(2))))
        sock.sendall(b"GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
        head = b""
        while b"\r\n\r\n" not in head:
            head += sock.recv(1)
        delays = []
        for op, payload in messages(sock):
            got = time.monotonic() * 1000
            if op != 1:
                continue
            msg = json.loads(payload)
            if msg.get("type") == "game" and msg["game"]["started"]:
                delays.append(got - msg["game"]["at"])
        match.wait()
    if not delays:
        sys.exit("no moment came")
    delays.sort()
    print("concurrency %s: %d moments, from the moment to the watcher median %.2f ms, 90%% %.2f ms, maximum %.2f ms"
          % (concurrency, len(delays), statistics.median(delays), delays[int(0.9 * (len(delays) - 1))], delays[-1]))


if __name__ == "__main__":
    main()
