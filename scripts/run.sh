#!/usr/bin/env bash
# Starts the server from the build folder on the settings file given.
# The data folder holds the settings, the embedded database, logs and backups.
set -euo pipefail
build_dir=${1:-build}
config=${2:-data/kvtserver.ini}
mkdir -p "$(dirname "$config")"
exec "$build_dir/app/kvtserver" --config "$config"
