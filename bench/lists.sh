#!/bin/sh
# Converts 100,000 pairs of empty input files named in two lists (--left-from, --right-from),
# side-by-side out with the ffmpeg batch file, and prints the time and the peak memory of the
# run. Usage: bench/lists.sh [path to quillmere-cli] [pairs]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-"$root/build/bin/quillmere-cli"}
n=${2:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '[Output]\r\nFormat=1\r\nMakeffmpeg=1\r\n' > "$work/sbs.lay"
mkdir -p "$work/c"
seq -f 'clip%06g_L.avi' 1 "$n" > "$work/left.names"
seq -f 'clip%06g_R.avi' 1 "$n" > "$work/right.names"
(cd "$work/c" && xargs touch < ../left.names && xargs touch < ../right.names)
sed 's/^/C:\\/' "$work/left.names" > "$work/left.txt"
sed 's/^/C:\\/' "$work/right.names" > "$work/right.txt"
/usr/bin/time -f '%e s, %M kB peak memory' \
  "$cli" convert --no-launch --drive "C:=$work/c" --settings "$work/sbs.lay" \
  --left-from "$work/left.txt" --right-from "$work/right.txt" > "$work/written.txt"
echo "$n pairs: $(wc -l < "$work/written.txt") files written"
