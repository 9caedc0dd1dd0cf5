#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, builds Tallywick and starts it
# on a folder of data tables: DATA_DIR, or ./sample-data, which is filled with
# the sample business the first time (tables already there are never replaced).
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target tallywick tallywick-cli

DATA_DIR="${DATA_DIR:-$PWD/sample-data}"
mkdir -p "$DATA_DIR"
if ! ls "$DATA_DIR" | grep -qi '^zorn1\.dbf$'; then
    "$BUILD_DIR/src/cli/tallywick-cli" create-tables "$DATA_DIR" --sample
fi
exec "$BUILD_DIR/src/gui/tallywick" "$DATA_DIR"
