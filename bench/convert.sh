#!/bin/sh
# Times one quillmere-cli conversion of N pairs of empty input files (separate left and right
# files in, side-by-side out) for N = 1000 and 2000, and prints pairs per second.
# Usage: bench/convert.sh [path to quillmere-cli]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-"$root/build/bin/quillmere-cli"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '[Output]\r\nFormat=1\r\n' > "$work/sbs.lay"
for n in 1000 2000; do
  dir="$work/c$n"
  mkdir -p "$dir"
  left=""
  right=""
  i=1
  while [ "$i" -le "$n" ]; do
    name=$(printf 'clip%05d' "$i")
    : > "$dir/${name}_L.avi"
    : > "$dir/${name}_R.avi"
    left="$left C:\\${name}_L.avi"
    right="$right C:\\${name}_R.avi"
    i=$((i + 1))
  done
  start=$(date +%s%N)
  # shellcheck disable=SC2086
  "$cli" convert --no-launch --drive "C:=$dir" --settings "$work/sbs.lay" \
    --left $left --right $right > "$work/written.txt"
  end=$(date +%s%N)
  ms=$(( (end - start) / 1000000 ))
  written=$(wc -l < "$work/written.txt")
  echo "$n pairs: $written scripts in $ms ms, $(( n * 1000 / (ms > 0 ? ms : 1) )) pairs per second"
done
