#!/bin/sh
# Makes app/windows/quillmere.ico, the icon in quillmere.exe, from the program's picture
# data/io.github.quillmere.Quillmere.svg (run it again when the picture changes). Needs g++ and
# Debian's Qt 6 (qt6-base-dev, qt6-svg-dev).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
g++ -std=c++20 -fPIC -O1 -o "$work/makeicon" "$root/app/windows/makeicon.cpp" \
  $(pkg-config --cflags --libs Qt6Svg Qt6Gui Qt6Core)
QT_QPA_PLATFORM=offscreen "$work/makeicon" "$root/data/io.github.quillmere.Quillmere.svg" \
  "$root/app/windows/quillmere.ico"
echo "wrote app/windows/quillmere.ico"
