#!/bin/sh
# Installs what is needed (also Wine and MinGW-w64 for the Wine test), builds Quillmere with
# warnings as errors and runs every test.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" packages.txt test-packages.txt
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMERE_WERROR=ON
cmake --build "$root/build"
ctest --test-dir "$root/build" --output-on-failure
