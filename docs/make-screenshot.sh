#!/bin/sh
# Regenerates docs/screenshot.png and docs/preview.png from the code: builds the window's drawing
# tool and lets it draw the main window after a run on two pairs of sample clips, with the run's
# summary over it (the sample presets in the preset list), and the Preview window on a pair of
# sample clips, on Qt's offscreen platform.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DQUILLMERE_BUILD_APP=ON
cmake --build "$build" --target quillmere-screenshot
QT_QPA_PLATFORM=offscreen "$build/bin/quillmere-screenshot" \
  "$root/docs/screenshot.png" "$root/settings/quillmere.prs.sample"
echo "wrote $root/docs/screenshot.png"

# The Preview window, on a pair of sample clips cut from one test picture: the right camera
# started 7 frames earlier, which the offset 7 lines up.
clips=$(mktemp -d)
trap 'rm -rf "$clips"' EXIT
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "testsrc2=s=640x360:r=25:d=4" \
  -vf "trim=start=1,setpts=PTS-STARTPTS" -c:v ffv1 "$clips/left.mkv" \
  -vf "trim=start=0.72,setpts=PTS-STARTPTS" -c:v ffv1 "$clips/right.mkv"
QT_QPA_PLATFORM=offscreen "$build/bin/quillmere-screenshot" --preview \
  "$root/docs/preview.png" "$clips/left.mkv" "$clips/right.mkv" 7
echo "wrote $root/docs/preview.png"

# The same window as the Windows program draws it under Wine (docs/screenshot-windows.png), when
# the Windows build (cmake --preset windows-mingw, with the Windows SDK) is there: the drawing tool
# cross-built, run on Qt's windows platform under Wine and Xvfb.
windows_build="${WINDOWS_BUILD_DIR:-$root/build-windows}"
if [ -f "$windows_build/CMakeCache.txt" ] && grep -q '^QUILLMERE_BUILD_APP:BOOL=ON' "$windows_build/CMakeCache.txt"; then
  cmake --build "$windows_build" --target quillmere-screenshot
  prefix=$(mktemp -d)
  trap 'rm -rf "$clips" "$prefix"' EXIT
  cp "$root/settings/quillmere.prs.sample" "$prefix/sample.prs"
  WINEPREFIX="$prefix/wine" WINEDEBUG=-all xvfb-run -a -s "-screen 0 1280x1024x24" \
    wine "$windows_build/bin/quillmere-screenshot.exe" "$prefix/screenshot-windows.png" "$prefix/sample.prs"
  WINEPREFIX="$prefix/wine" wineserver -w
  cp "$prefix/screenshot-windows.png" "$root/docs/screenshot-windows.png"
  echo "wrote $root/docs/screenshot-windows.png"
fi
