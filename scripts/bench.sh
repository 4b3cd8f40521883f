#!/usr/bin/env bash
# Runs every benchmark program of the build folder, one after the other.
set -euo pipefail
build_dir=${1:-build}
for b in "$build_dir"/bench/kvt_bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
