#!/bin/sh
# scripts/bootstrap asks each target only for what it needs. It runs here on
# a PATH of its own: a compiler, CMake and make, a dpkg-query that knows only
# the packages named in INSTALLED, and no apt-get, so that it can only say
# what to install (as for a user without root), never install it.
#   bootstrap_check.sh SOURCE_DIR
set -u
source_dir=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/quarlo-bootstrap-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
for tool in bash env grep id cat dirname; do
  ln -s "$(command -v "$tool")" "$tmp/bin/$tool"
done
for tool in g++ cmake make; do
  printf '#!/bin/sh\nexit 0\n' > "$tmp/bin/$tool"
  chmod +x "$tmp/bin/$tool"
done
cat > "$tmp/bin/dpkg-query" <<'EOF'
#!/bin/sh
# dpkg-query -W -f='${Status}' PACKAGE
for p in $INSTALLED; do
  if [ "$p" = "$3" ]; then printf 'install ok installed'; exit 0; fi
done
exit 1
EOF
chmod +x "$tmp/bin/dpkg-query"
# Node.js and npm, for the machine that has everything (npm ci is a no-op).
mkdir "$tmp/node"
for tool in node npm; do
  printf '#!/bin/sh\nexit 0\n' > "$tmp/node/$tool"
  chmod +x "$tmp/node/$tool"
done

failed=0
# check NAME TARGET "INSTALLED" STATUS EXPECTED-OUTPUT
check() {
  out=$(INSTALLED=$3 PATH="$tmp/bin${EXTRA_PATH:+:$EXTRA_PATH}" "$tmp/bin/bash" "$source_dir/scripts/bootstrap" "$2" 2>&1)
  status=$?
  if [ "$status" != "$4" ] || [ "$out" != "$5" ]; then
    printf 'FAIL %s: status %s (wanted %s), output:\n%s\nwanted:\n%s\n' "$1" "$status" "$4" "$out" "$5"
    failed=1
  else
    echo "ok   $1"
  fi
}

# A machine with GNU dbm and Boost and none of the test toolchain.
check "build needs only GNU dbm and Boost" build "libgdbm-dev libboost-dev" 0 ""
check "build without GNU dbm" build "libboost-dev" 1 "Missing for the build target: libgdbm-dev
Install them with:  sudo apt-get install -y libgdbm-dev"
check "test needs the toolchain" test "libgdbm-dev libboost-dev python3 groff-base parallel" 1 "Missing for the test target: libgtest-dev libgmock-dev libbenchmark-dev chromium xboard xvfb nodejs npm
Install them with:  sudo apt-get install -y libgtest-dev libgmock-dev libbenchmark-dev chromium xboard xvfb nodejs npm"
EXTRA_PATH="$tmp/node" check "test with everything" test "libgdbm-dev libboost-dev libgtest-dev libgmock-dev libbenchmark-dev parallel chromium xboard xvfb python3 groff-base" 0 ""
check "net needs Python's NumPy and PyTorch and Fairy-Stockfish" net "libgdbm-dev libboost-dev python3-numpy" 1 "Missing for the net target: python3-torch fairy-stockfish
Install them with:  sudo apt-get install -y python3-torch fairy-stockfish"
check "tune needs the opponent, GNU parallel and Python" tune "libgdbm-dev libboost-dev parallel" 1 "Missing for the tune target: fairy-stockfish python3
Install them with:  sudo apt-get install -y fairy-stockfish python3"
check "tune with everything" tune "libgdbm-dev libboost-dev fairy-stockfish parallel python3" 0 ""
check "an unknown target" install "" 2 "usage: scripts/bootstrap [build | test | net | tune]"
exit $failed
