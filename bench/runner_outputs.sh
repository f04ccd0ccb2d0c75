#!/bin/sh
# The runner's outputs on a fixed match of scripted fake engines, with what
# varies from run to run masked (clocks, times, dates, paths), so that two
# builds can be compared byte for byte:
#   bench/runner_outputs.sh BUILD OUT          writes the outputs into OUT
#   bench/runner_outputs.sh BUILD1 BUILD2      runs both and diffs them
# BUILD needs the targets bughouse-match and fake_engine.
set -eu

run() {
  build=$(cd "$1" && pwd) out=$2
  work=$(mktemp -d)
  rm -rf "$out" && mkdir -p "$out"
  # Two games, twice: drops, a promotion, a SAN engine, thinking lines,
  # partner messages. Every move waits for the one before it, so the order
  # of the two boards' moves is the same on every run.
  g1_1='wait go
send tellics ptell hello {partner}
send 12 35 104 123456 e4 e5
send move e2e4
wait d7d5
send move exd5
wait holding [P] [P]
send move b1c3
wait h7h5
send move g1f3
wait h8h6
send move P@h7
wait a7a6
send move h7h8r'
  g1_2='wait e2e4
send move d7d5
wait e4d5
send move d8d5
wait holding [P] [P]
send move P@e6'
  g1_3='wait usermove e4
send 9 50 20 3000 0 150000 0	 d5 exd5
send move d5
wait usermove exd5
send move Qxd5
wait usermove Nc3
send move h5
wait usermove Nf3
send move Rh6
wait holding [] [P]
send move a6
wait usermove h8=R
send move Rxh8'
  g1_4='wait go
wait holding [P] [P]
send move e2e4
wait d7d5
send move e4d5
wait d8d5
wait holding [PP] [P]
send move P@e5
wait holding [P] []
send resign'
  # The second game of a pair: A 3-1, B 2-4.
  g2_1='wait e2e4
send 15 999994 300 900000 e7e5
send move e7e5
send tellics ptell hi partner'
  g2_2='wait ptell hi partner
send move d2d4'
  g2_3='wait go
send move e4'
  g2_4='wait d2d4
send resign'
  for e in 1 2 3 4; do
    {
      [ "$e" = 3 ] && echo 'feature ping=1 usermove=1 san=1 sigint=0 myname="SanFake" done=1'
      [ "$e" = 4 ] && echo 'feature ping=1 sigint=1 myname="Fake" done=1'
      for pair in 1 2; do
        eval "printf '%s\nwait new\n%s\nwait new\n' \"\$g1_$e\" \"\$g2_$e\""
      done
    } >"$work/script$e"
  done
  set --
  for e in 1 2 3 4; do set -- "$@" --engine "$build/tests/fake_engine $work/script$e"; done
  (cd "$work" && "$build/bughouse-match" --dir engines --pgn match.pgn --results results.json \
    --html report.html --games 4 --tc 1 --seed 12345 --concurrency 1 "$@" >console.txt 2>&1
    # A resumed match that is already over: its report is read back from the PGN.
    "$build/bughouse-match" --dir engines --pgn match.pgn --results results.json --html resumed.html \
      --games 4 --tc 1 --seed 12345 --concurrency 1 "$@" --resume >>console.txt 2>&1) || true
  (cd "$work" && { "$build/bughouse-match" --html from_pgn.html --from-pgn match.pgn
    "$build/bughouse-match" --check-pgn match.pgn
    "$build/bughouse-match" --replay match.pgn 1 10; } >readers.txt 2>&1) || true
  for f in console.txt readers.txt match.pgn match.state results.json report.html resumed.html from_pgn.html; do
    sed -E -e "s#$work#WORK#g; s#$build#BUILD#g" \
      -e 's/\{[0-9]+\.[0-9]{3}/{CLOCK/g; s/(ptell [A-Za-z]+) [0-9.]+:/\1 CLOCK:/g' \
      -e 's/"(Date|Time)", *"[^"]*"/"\1","X"/g; s/\[(Date|Time) "[^"]*"\]/[\1 "X"]/' \
      -e 's/(\[[01],[01],[0-9]+,"[^"]*",)-?[0-9]+/\1MS/g; s/(\[[0-9]+,1,"[A-Za-z]+",)-?[0-9]+/\1MS/g' \
      -e 's/"(WhiteA|BlackA|WhiteB|BlackB)":-?[0-9]+/"\1":MS/g; s/^(tally(\t[0-9.]+){5})\t[0-9]+/\1\tCPU/' \
      -e 's/plies, [0-9.]+ s\]/plies, S s]/; s/^(Speed|Relay):.*/\1: .../; s/^((White|Black)[AB]) [0-9.]+$/\1 CLOCK/' \
      "$work/$f" >"$out/$f"
  done
  rm -rf "$work"
}

if [ -d "$2/tests" ]; then
  tmp=$(mktemp -d)
  run "$1" "$tmp/1"
  run "$2" "$tmp/2"
  diff -r "$tmp/1" "$tmp/2" && echo "runner outputs: identical"
  rm -rf "$tmp"
else
  run "$1" "$2"
fi
