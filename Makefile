# The two commands of the project: `make run` and `make test`.
# Both install what they need first (scripts/setup.sh is idempotent).
# `make lint` checks formatting and runs clang-tidy (scripts/lint.sh); it is
# not part of `make test`.
# `make test-sanitize` builds with AddressSanitizer and UndefinedBehaviorSanitizer
# in a folder of its own and runs there the unit and db tests and the server
# tests (skipped where the Firebird server package is missing); CI runs it
# after `make test`. The browser test and the benchmarks' smoke runs run only
# unsanitized, so the sanitized build leaves the benchmarks out.
# `make bench` builds in a folder of its own with everything optimised (the
# test build compiles tests and their support without optimisation).

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
BENCH_DIR ?= build-bench
JOBS ?= $(shell nproc)
# `make run CONFIG=<file>` runs the server of that settings file, which must
# exist; without it, data/kvtserver.ini, written on the first run.
CONFIG ?=
# Formatting is checked on the lines changed since this commit.
LINT_BASE ?= HEAD

.PHONY: setup configure build test test-sanitize run bench lint clean

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-sanitize: setup
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVT_SANITIZAR=ON -DKVT_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS) -L 'unit|db|server' -E kvt_console_browser

# The settings path reaches run.sh through the environment, as it was typed
# ($(value) keeps make from expanding it): the recipe line never holds its
# text, so no shell reads it.
run: export KVT_CONFIG := $(value CONFIG)
run: build
	@bash scripts/run.sh "$(BUILD_DIR)"

bench: setup
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVT_TESTES_OTIMIZADOS=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@bash scripts/bench.sh $(BENCH_DIR)

lint: configure
	@bash scripts/setup.sh lint
	@bash scripts/lint.sh $(BUILD_DIR) $(LINT_BASE) $(JOBS)

clean:
	@rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(BENCH_DIR)
