#!/bin/sh
# The runner's own processor time per move, with the engines' thinking
# lines read and partner messages relayed (Quarlo engines post their
# thinking and tell their partners), from a Release build:
#   bench/runner_cpu.sh [BUILD_DIR] [RUNS] [SWITCH ...]
# Each run is one pair of games at 0:05 played in the runner's own process;
# the figure is the runner's "Speed" line, the processor time of the main
# process (user and system, all its threads) divided by the moves it
# relayed. Switches after RUNS go to every run; with --serve, one watcher
# reads the page's WebSocket from the first moment to the last.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-3}
[ $# -ge 2 ] && shift 2 || shift $#
work=$(mktemp -d /tmp/runner-cpu-XXXXXX)
trap 'rm -rf "$work"' EXIT
serving=
for s in "$@"; do [ "$s" = --serve ] && serving=1; done
k=1
while [ "$k" -le "$runs" ]; do
  "$build/bughouse-match" --games 2 --tc 0:05 --seed "$k" --ptells all --dir "$work/d$k" --pgn "$work/m$k.pgn" \
    "$@" > "$work/out$k.txt" &
  match=$!
  if [ -n "$serving" ]; then
    # A watcher that takes every message as it comes, until the match ends.
    python3 - "$work/out$k.txt" > "$work/watch$k.txt" <<'EOF'
import re, socket, sys, time
for _ in range(400):
    m = re.search(r"Watch the games at http://([^:/]+):(\d+)/", open(sys.argv[1]).read())
    if m:
        break
    time.sleep(0.05)
else:
    sys.exit("no address printed")
s = socket.create_connection((m.group(1), int(m.group(2))))
s.sendall(b"GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
got = 0
while True:
    d = s.recv(65536)
    if not d:
        break
    got += len(d)
print("%d bytes" % got)
EOF
  fi
  wait "$match"
  sed -n 's/^Speed: .*runner \([0-9.]*\) us of processor time per move over \([0-9]*\) moves$/run '"$k"': \1 us per move over \2 moves/p' \
    "$work/out$k.txt"
  tells=$(grep -c '{ptell ' "$work/m$k.pgn" || true)
  echo "       $tells partner messages recorded"
  [ -n "$serving" ] && echo "       the watcher read $(cat "$work/watch$k.txt")"
  k=$((k + 1))
done
