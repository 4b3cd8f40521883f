#!/usr/bin/env bash
# `make lint`: the project's formatting and clang-tidy checks; never part of
# `make test`.
#   scripts/lint.sh [build folder] [base commit] [jobs]
# - clang-format (.clang-format) on the lines changed since the base commit
#   (default HEAD: the work not yet committed), so that nobody has to reformat
#   code they did not touch;
# - clang-tidy (.clang-tidy) over every project source of the build's
#   compile_commands.json and the project headers they include, in parallel.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-build}" && pwd)
base=${2:-HEAD}
jobs=${3:-$(nproc)}
cd "$root"

format=$(git clang-format-14 --binary clang-format-14 --diff "$base" 2>&1 || true)
case "$format" in
  "no modified files to format" | "clang-format did not modify any files" | "") ;;
  *)
    echo "$format"
    echo "lint: the lines above, changed since $base, are not formatted (git clang-format-14 $base fixes them)"
    exit 1
    ;;
esac

if [ ! -f "$build_dir/compile_commands.json" ]; then
  echo "lint: $build_dir/compile_commands.json is missing: configure the build first" >&2
  exit 1
fi
# The project's sources, not the ones the build generates.
mapfile -t sources < <(grep -o '"file": *"[^"]*"' "$build_dir/compile_commands.json" | sed 's/.*"\([^"]*\)"$/\1/' |
  grep "^$root/" | grep -v "^$build_dir/" | sort -u)
echo "lint: clang-tidy on ${#sources[@]} sources, $jobs at a time"
# -Wno-unknown-warning-option: clang does not know some of GCC's warnings that
# the sources silence by name.
printf '%s\0' "${sources[@]}" |
  xargs -0 -n 1 -P "$jobs" clang-tidy-14 -p "$build_dir" --quiet --header-filter="^$root/" \
    --extra-arg=-Wno-unknown-warning-option 2> >(grep -Ev '^[0-9]+ (warning|error)s? (and [0-9]+ errors? )?generated\.$' >&2) ||
  { echo "lint: clang-tidy found the problems above"; exit 1; }
echo "lint: clean"
