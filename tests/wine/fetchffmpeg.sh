#!/bin/sh
# Fetches the Windows ffmpeg 4.1 (64-bit, built with AviSynth support) of the npm package
# @ffmpeg-installer/win32-x64 once into the cache folder $1: $1/package/ffmpeg.exe. Without npm
# or the registry this fails when QUILLMERE_CI is set (CI must run the test), and else ends with
# status 77, which CTest reports as a skipped test.
set -eu
cache=$1
exe=$cache/package/ffmpeg.exe
[ -f "$exe" ] && exit 0
unavailable() {
  echo "The Windows ffmpeg could not be fetched: $1" >&2
  if [ -n "${QUILLMERE_CI:-}" ]; then
    exit 1
  fi
  echo "Skipped outside CI; the package npm (scripts/test-packages.txt) and the npm registry are needed." >&2
  exit 77
}
command -v npm >/dev/null 2>&1 || unavailable "npm is not installed."
mkdir -p "$cache"
cd "$cache"
rm -rf package ./*.tgz
npm pack --silent @ffmpeg-installer/win32-x64@4.1.0 >npm-pack.log 2>&1 ||
  unavailable "npm pack failed: $(tail -n 3 npm-pack.log)"
tar -xzf ffmpeg-installer-win32-x64-4.1.0.tgz
[ -f "$exe" ] || unavailable "the package holds no package/ffmpeg.exe."
