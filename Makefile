# The two commands of the README:
#   make run   installs what is missing, builds, and starts the engine in run/
#   make test  installs what is missing, builds, and passes the whole test suite
#              (a Release build and an AddressSanitizer/UBSan build)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all run test test-release test-sanitize bench soak bootstrap clean book install uninstall

all: build/quarlo

bootstrap:
	@./scripts/bootstrap

build/quarlo: bootstrap
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build build -j $(JOBS)

# The opening books, which the build makes from data/book-games.pgn into
# build/books, copied into run/.
book: build/quarlo
	@mkdir -p run
	cp build/books/zbook.bin build/books/bug.opn run/
	@touch run/.books-installed

# The books go into run/ once; after that run/ is the engine's own: learning
# rewrites run/zbook.bin, and a book deleted there stays away (--dir does it).
run: build/quarlo
	@./build/quarlo --dir run

# The programs into PREFIX/bin, the books into PREFIX/share/quarlo, the
# manual pages into PREFIX/share/man; DESTDIR is put before every path.
install: build/quarlo
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# What install puts there, and nothing else.
INSTALLED = bin/quarlo bin/bughouse-match bin/bughouse-play bin/book-lines \
  share/quarlo/zbook.bin share/quarlo/bug.opn \
  share/man/man6/quarlo.6 share/man/man1/bughouse-match.1 share/man/man1/book-lines.1
uninstall:
	rm -f $(addprefix "$(DESTDIR)$(PREFIX)"/,$(INSTALLED))
	-rmdir "$(DESTDIR)$(PREFIX)/share/quarlo" 2>/dev/null

test-release: build/quarlo
	cd build && ctest --output-on-failure -j $(JOBS)

test-sanitize: bootstrap
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARLO_SANITIZE=ON >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

test: test-release test-sanitize

bench: build/quarlo
	./build/bench/quarlo_bench

# Whole bughouse games between Quarlo teams, longer than the test suite's:
# SOAK_GAMES (50) games with the Release engines, then as many with the
# sanitizer build's engines (SOAK_TC, SOAK_CONCURRENCY; results in run/soak
# and run/soak-asan).
soak: build/quarlo
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARLO_SANITIZE=ON >/dev/null
	cmake --build build-asan -j $(JOBS) --target quarlo
	./scripts/soak
	SOAK_ENGINE=$(CURDIR)/build-asan/quarlo SOAK_NAME=soak-asan ./scripts/soak

clean:
	rm -rf build build-asan run
