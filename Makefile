# The two commands of the project: `make run` and `make test`.
# Both install what they need first (scripts/setup.sh is idempotent).
# `make lint` checks formatting and runs clang-tidy (scripts/lint.sh); it is
# not part of `make test`.

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CONFIG ?= data/kvtserver.ini
# Formatting is checked on the lines changed since this commit.
LINT_BASE ?= HEAD

.PHONY: setup configure build test run bench lint clean

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD_DIR) $(CONFIG)

bench: build
	@bash scripts/bench.sh $(BUILD_DIR)

lint: configure
	@bash scripts/setup.sh lint
	@bash scripts/lint.sh $(BUILD_DIR) $(LINT_BASE) $(JOBS)

clean:
	@rm -rf $(BUILD_DIR)
