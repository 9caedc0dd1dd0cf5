#!/usr/bin/env bash
# Takes the pictures of every window again, on a real X display (Xvfb) from a
# fresh copy of the sample business: scripts/screenshots.sh [OUT_DIR]
# writes them into OUT_DIR, docs/screenshots by default, which the README shows.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh xvfb xauth

BUILD_DIR="${BUILD_DIR:-build}"
OUT_DIR="${1:-docs/screenshots}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target tallywick-screenshots
# The X display's own platform, whatever the caller's environment asks for.
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    "$BUILD_DIR/tools/tallywick-screenshots" "$OUT_DIR"
echo "Wrote the pictures into $OUT_DIR."
