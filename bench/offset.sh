#!/bin/sh
# Times quillmere-cli offset on a pair of 10-minute clips (H.264 pictures, AAC stereo sound at
# 48 kHz, MP4) whose right camera started 87 frames before the left one, and reports the offset
# found, the wall time and the peak memory (resident set).
# Usage: bench/offset.sh [path to quillmere-cli]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-"$root/build/bin/quillmere-cli"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One recording of 10 minutes and 10 seconds: pink noise whose loudness wanders, and a tone.
ffmpeg -hide_banner -loglevel error -nostdin -y \
  -f lavfi -i "anoisesrc=d=610:c=pink:r=48000:a=0.5:seed=3" \
  -f lavfi -i "sine=f=330:r=48000:d=610" \
  -f lavfi -i "testsrc2=s=320x180:r=25:d=610" \
  -filter_complex "[0]volume='0.55+0.45*sin(2*PI*0.41*t)*sin(2*PI*0.127*t+1)':eval=frame[n];[n][1]amix=inputs=2:weights='1 0.15':normalize=0,pan=stereo|c0=c0|c1=c0,asplit[al][ar];[2]split[vl][vr];[vl]trim=start=5:duration=600,setpts=PTS-STARTPTS[l];[al]atrim=start=5:duration=600,asetpts=PTS-STARTPTS[sl];[vr]trim=start=1.52:duration=600,setpts=PTS-STARTPTS[r];[ar]atrim=start=1.52:duration=600,asetpts=PTS-STARTPTS,volume=0.4[sr]" \
  -map "[l]" -map "[sl]" -c:v libx264 -preset ultrafast -c:a aac -b:a 128k "$work/left.mp4" \
  -map "[r]" -map "[sr]" -c:v libx264 -preset ultrafast -c:a aac -b:a 128k "$work/right.mp4"

if [ -x /usr/bin/time ]; then
  /usr/bin/time -f "%e s wall, %U s user, %S s system, %M kB peak memory" \
    "$cli" offset --left "$work/left.mp4" --right "$work/right.mp4" 2> "$work/time.txt" \
    > "$work/found.txt"
else
  start=$(date +%s%N)
  "$cli" offset --left "$work/left.mp4" --right "$work/right.mp4" > "$work/found.txt"
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) ms wall (install GNU time for the memory)" > "$work/time.txt"
fi
found=$(cut -f1-3 "$work/found.txt")
echo "found: $found (expected 87)"
cat "$work/time.txt"
[ "$(cut -f1 "$work/found.txt")" = 87 ]
