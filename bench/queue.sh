#!/bin/sh
# Times 16 encodes of fixed length (a stand-in encoder that waits SECONDS, default 1, run through
# Wine) of 16 pairs (separate files in, side-by-side out): once by the batch file, one after
# another (quillmere-cli --wait), and through the encode queue on 1, 2 and 4 slots
# (quillmere-cli --encode --jobs N). Needs a build with the Wine test's stand-in
# (build/tests/wine/standin.exe) and its Wine prefix (build/wineprefix: run the wine_prefix test
# once).
# Usage: bench/queue.sh [SECONDS] [build folder]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-1}
build=${2:-"$root/build"}
cli="$build/bin/quillmere-cli"
standin="$build/tests/wine/standin.exe"
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
for needed in "$cli" "$standin" "$WINEPREFIX"; do
  [ -e "$needed" ] || { echo "missing: $needed" >&2; exit 1; }
done
work=$(mktemp -d /tmp/quillmere-queue-XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$standin" "$work/ffmpeg.exe"
ffmpeg_win="Z:$(printf '%s' "$work/ffmpeg.exe" | tr '/' '\\')"
printf '[Output]\r\nFormat=1\r\nMakeffmpeg=1\r\nExecute FFmpeg=1\r\n[File]\r\nffmpeg location=%s\r\n' \
  "$ffmpeg_win" > "$work/bench.lay"
export QM_STANDIN_SLEEP_MS=$((seconds * 1000))

run() { # label, then the options of the run
  label=$1
  shift
  dir="$work/$label"
  mkdir -p "$dir"
  left=""
  right=""
  i=1
  while [ "$i" -le 16 ]; do
    name=$(printf 'clip%02d' "$i")
    : > "$dir/${name}_L.avi"
    : > "$dir/${name}_R.avi"
    left="$left $dir/${name}_L.avi"
    right="$right $dir/${name}_R.avi"
    i=$((i + 1))
  done
  start=$(date +%s%N)
  # shellcheck disable=SC2086
  "$cli" convert --settings "$work/bench.lay" --ffmpeg-params "-c:v utvideo" --extension .mkv \
    "$@" --left $left --right $right > /dev/null 2> "$work/$label.err" ||
    { cat "$work/$label.err" >&2; exit 1; }
  end=$(date +%s%N)
  made=$(find "$dir" -name '*.mkv' | wc -l)
  echo "$label: $made encodes in $(( (end - start) / 1000000 )) ms"
}

echo "16 encodes of ${seconds} s each, through Wine:"
run batch-file --wait
for n in 1 2 4; do
  run "queue-$n" --encode --jobs "$n"
done
