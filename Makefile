# The two commands of the project: `make run` and `make test`.
# Both install what they need first (scripts/setup.sh is idempotent).
# `make lint` checks formatting and runs clang-tidy (scripts/lint.sh); it is
# not part of `make test`.
# `make test-sanitize` builds with AddressSanitizer and UndefinedBehaviorSanitizer
# in a folder of its own and runs there the unit and db tests, the server tests
# (skipped where the Firebird server package is missing) and each benchmark's
# short smoke run (CI runs it after `make test`); the browser test runs only
# unsanitized.

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc)
CONFIG ?= data/kvtserver.ini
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
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVT_SANITIZAR=ON -DKVT_BUILD_BENCH=ON >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS) -L 'unit|db|server|bench' -E kvt_console_browser

run: build
	@bash scripts/run.sh $(BUILD_DIR) $(CONFIG)

bench: build
	@bash scripts/bench.sh $(BUILD_DIR)

lint: configure
	@bash scripts/setup.sh lint
	@bash scripts/lint.sh $(BUILD_DIR) $(LINT_BASE) $(JOBS)

clean:
	@rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
