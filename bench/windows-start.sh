#!/bin/sh
# Times the start of the packaged quillmere.exe under Wine and Xvfb, from the start of the program
# to its main window on the screen, beside the start of a bare Qt Widgets window of six tab pages
# (bench/windows/barewindow.cpp) built against the same Windows SDK and run from the same folder,
# with the same DLLs. Each is started RUNS times (default 7), alternating, after one start of each
# to warm the caches, with one Wine server kept running for the prefix (as on a desktop where Wine
# runs already); prints every time, the medians and their ratio.
# Usage: bench/windows-start.sh [build folder]   (default: build-windows, configured with the
# preset and the Windows SDK)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-windows}
runs=${RUNS:-7}
version=$(sed -n 's/^set(QUILLMERE_VERSION_TEXT "\(.*\)")$/\1/p' "$root/CMakeLists.txt")
name=Quillmere-$version-win64

cmake --build "$build" --target quillmere quillmere-cli bare-window >/dev/null
zip=$build/package/$name.zip
if [ ! -f "$zip" ] || [ "$build/bin/quillmere.exe" -nt "$zip" ] || [ "$build/bin/quillmere-cli.exe" -nt "$zip" ]; then
  sh "$root/scripts/package-windows.sh" "$build" >/dev/null
fi

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
unzip -q "$build/package/$name.zip" -d "$work"
copy=$work/$name
cp "$build/bin/bare-window.exe" "$copy/"
wineboot --init >/dev/null 2>&1
wineserver -w

xvfb-run -a -s "-screen 0 1280x1024x24" sh -s "$copy" "$runs" "Quillmere V$version" <<'SCRIPT'
set -eu
copy=$1
runs=$2
title=$3
now() { date +%s%N; }
# The ids of the top-level windows named $1, one a line.
ids() { xwininfo -root -tree 2>/dev/null | grep -F "\"$1\"" | awk '{print $1}' | sort; }
# Milliseconds from the start of $1 to a new window named $2 on the screen (a window of an earlier
# start that is still being taken down does not count).
start_ms() {
  ids "$2" >"$copy/before.ids"
  t0=$(now)
  wine "$copy/$1" >/dev/null 2>&1 &
  pid=$!
  while :; do
    ids "$2" >"$copy/now.ids"
    [ -z "$(comm -13 "$copy/before.ids" "$copy/now.ids")" ] || break
    sleep 0.02
  done
  t1=$(now)
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  sleep 1
  echo $(((t1 - t0) / 1000000))
}
wineserver -p
start_ms quillmere.exe "$title" >/dev/null
start_ms bare-window.exe "Bare window" >/dev/null
: >"$copy/app.ms"
: >"$copy/bare.ms"
i=0
while [ $i -lt "$runs" ]; do
  start_ms quillmere.exe "$title" >>"$copy/app.ms"
  start_ms bare-window.exe "Bare window" >>"$copy/bare.ms"
  i=$((i + 1))
done
median() { sort -n "$1" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
app=$(median "$copy/app.ms")
bare=$(median "$copy/bare.ms")
echo "quillmere.exe ms: $(tr '\n' ' ' <"$copy/app.ms")"
echo "bare window ms:   $(tr '\n' ' ' <"$copy/bare.ms")"
echo "median: quillmere.exe $app ms, bare window $bare ms, ratio $(awk -v a="$app" -v b="$bare" 'BEGIN {printf "%.2f", a / b}')"
SCRIPT
