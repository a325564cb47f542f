#!/bin/sh
# Regenerates docs/screenshot.png from the code: builds the window's drawing tool and lets it draw
# the main window after a run on two pairs of sample clips, with the run's summary over it (the
# sample presets in the preset list), on Qt's offscreen platform.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DQUILLMERE_BUILD_APP=ON
cmake --build "$build" --target quillmere-screenshot
QT_QPA_PLATFORM=offscreen "$build/bin/quillmere-screenshot" \
  "$root/docs/screenshot.png" "$root/settings/quillmere.prs.sample"
echo "wrote $root/docs/screenshot.png"
