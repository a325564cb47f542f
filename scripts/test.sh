#!/bin/sh
# Installs what is needed, builds Quillmere with warnings as errors and runs every test.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMERE_WERROR=ON
cmake --build "$root/build"
ctest --test-dir "$root/build" --output-on-failure
