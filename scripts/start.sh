#!/bin/sh
# Installs what is needed, builds Quillmere and starts its window.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" --target quillmere quillmere-cli quillmere_sample_presets
exec "$root/build/bin/quillmere" "$@"
