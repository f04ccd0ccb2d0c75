# The two commands of the README:
#   make run   installs what the programs need when it is missing (compiler,
#              CMake, GNU dbm), builds the programs and books, and starts the
#              engine in run/
#   make test  installs what is missing, test toolchain included, builds, and
#              passes the whole test suite (a Release build and an
#              AddressSanitizer/UBSan build)
# CMAKE_ARGS is added to every configuration (e.g. CMAKE_ARGS=-DQUARLO_TESTS=OFF).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
CMAKE_ARGS ?=

.PHONY: all programs tests run test test-release test-sanitize bench soak bootstrap bootstrap-test clean book install uninstall net

# What make run and make install build: no tests, no benchmarks.
PROGRAMS = quarlo bughouse-match bughouse-play book-lines bughouse-corpus books man-pages

all: programs

bootstrap:
	@./scripts/bootstrap build

bootstrap-test:
	@./scripts/bootstrap test

programs: bootstrap
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) >/dev/null
	cmake --build build -j $(JOBS) --target $(PROGRAMS)

# Everything, the test suite and the benchmarks included.
tests: bootstrap-test
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUARLO_TESTS=ON -DQUARLO_BENCH=ON $(CMAKE_ARGS) >/dev/null
	cmake --build build -j $(JOBS)

# The opening books, which the build makes from data/book-games.pgn into
# build/books, copied into run/.
book: programs
	@mkdir -p run
	cp build/books/zbook.bin build/books/bug.opn run/
	@touch run/.books-installed

# The books go into run/ once; after that run/ is the engine's own: learning
# rewrites run/zbook.bin, and a book deleted there stays away (--dir does it).
run: programs
	@./build/quarlo --dir run

# The programs into PREFIX/bin, the books and a sample Quarlo.rc into
# PREFIX/share/quarlo, the manual pages into PREFIX/share/man; DESTDIR is
# put before every path.
install: programs
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# What install puts there, and nothing else.
INSTALLED = bin/quarlo bin/bughouse-match bin/bughouse-play bin/book-lines bin/bughouse-corpus \
  share/quarlo/zbook.bin share/quarlo/bug.opn share/quarlo/Quarlo.rc \
  share/man/man6/quarlo.6 share/man/man1/bughouse-match.1 share/man/man1/bughouse-play.1 \
  share/man/man1/book-lines.1 share/man/man1/bughouse-corpus.1
uninstall:
	rm -f $(addprefix "$(DESTDIR)$(PREFIX)"/,$(INSTALLED))
	-rmdir "$(DESTDIR)$(PREFIX)/share/quarlo" 2>/dev/null

test-release: tests
	cd build && ctest --output-on-failure -j $(JOBS)

test-sanitize: bootstrap-test
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARLO_SANITIZE=ON -DQUARLO_TESTS=ON $(CMAKE_ARGS) >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

test: test-release test-sanitize

bench: tests
	./build/bench/quarlo_bench

# Whole bughouse games between Quarlo teams, longer than the test suite's:
# SOAK_GAMES (50) games with the Release engines, then as many with the
# sanitizer build's engines (SOAK_TC, SOAK_CONCURRENCY; results in run/soak
# and run/soak-asan).
soak: programs
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARLO_SANITIZE=ON $(CMAKE_ARGS) >/dev/null
	cmake --build build-asan -j $(JOBS) --target quarlo
	./scripts/soak
	SOAK_ENGINE=$(CURDIR)/build-asan/quarlo SOAK_NAME=soak-asan ./scripts/soak

# The strong mode's network made again, the whole way: the positions of
# NET_CORPUS scored by Fairy-Stockfish at NET_DEPTH (in NET_JOBS processes),
# a training of NET_EPOCHS, and the weights file NET_OUT, which the engine
# then loads. By default a small sample into build/net/; net/README.md
# tells how the network built into the program was made. Not part of run or
# test.
NET_CORPUS ?= net/sample.corpus
NET_DEPTH ?= 6
NET_EPOCHS ?= 3
NET_JOBS ?= 4
NET_OUT ?= build/net/sample.nnue
NET_DATA ?= $(basename $(NET_OUT)).data
NET_PYTHON = /usr/bin/python3
net:
	@./scripts/bootstrap net
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) >/dev/null
	cmake --build build -j $(JOBS) --target quarlo quarlo-fit
	@mkdir -p $(dir $(NET_OUT)) $(dir $(NET_DATA))
	$(NET_PYTHON) scripts/nnue/score_positions.py $(NET_CORPUS) --out $(NET_DATA) --depth $(NET_DEPTH) --jobs $(NET_JOBS)
	$(NET_PYTHON) scripts/nnue/train.py $(NET_DATA) --out $(NET_OUT) --epochs $(NET_EPOCHS) --check $(basename $(NET_OUT)).check
	./scripts/nnue/check-net build/quarlo $(NET_OUT)

clean:
	rm -rf build build-asan run
