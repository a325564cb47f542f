#!/bin/sh
# Tests the Windows packages as a user gets them, each in a fresh Wine prefix of its own:
#   zip:       unpacks the portable zip into a fresh folder, starts quillmere.exe under Wine and
#              Xvfb until its main window shows, then ends it; its settings stay beside it.
#   installer: runs the installer silently (/S), starts the installed program until its window
#              shows, then runs the uninstaller silently: no program file and no Start-menu entry
#              may be left, the user's settings in %APPDATA%\quillmere must be.
# Usage: packages.sh zip|installer SOURCE_DIR BUILD_DIR WORK_FOLDER WINDOW_TITLE
set -eu
which=$1
source_dir=$2
build=$3
work=$4
title=$5

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
for tool in wine wineserver xvfb-run xwininfo unzip; do
  command -v "$tool" >/dev/null 2>&1 ||
    fail "$tool is missing (scripts/test-packages.txt lists the packages of these tests)"
done

rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true' EXIT

# The packages, made from this build (both at once; the other test reuses them when they are
# newer than the programs).
version=$(sed -n 's/^set(QUILLMERE_VERSION_TEXT "\(.*\)")$/\1/p' "$source_dir/CMakeLists.txt")
name=Quillmere-$version-win64
zip=$build/package/$name.zip
setup=$build/package/$name-setup.exe
lock=$build/package.lock
mkdir -p "$build/package"
(
  flock 9
  if [ ! -f "$zip" ] || [ ! -f "$setup" ] || [ "$build/bin/quillmere.exe" -nt "$zip" ] ||
    [ "$build/bin/quillmere-cli.exe" -nt "$zip" ]; then
    sh "$source_dir/scripts/package-windows.sh" "$build" >"$work/package.log" 2>&1 ||
      { cat "$work/package.log" >&2; exit 1; }
  fi
) 9>"$lock" || fail "scripts/package-windows.sh failed"

wineboot --init >/dev/null 2>&1
wineserver -w

# Starts the Windows program $1 under Wine and Xvfb and waits up to 120 s for a top-level window
# named WINDOW_TITLE; then ends every program of the prefix. Fails when no such window shows.
shows_window() {
  xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    wine "$1" >"$2/program.log" 2>&1 &
    i=0
    while [ $i -lt 240 ]; do
      if xwininfo -root -tree 2>/dev/null | grep -F "\"$3\"" >/dev/null; then
        wineserver -k
        exit 0
      fi
      sleep 0.5
      i=$((i + 1))
    done
    wineserver -k
    exit 1' sh "$1" "$work" "$title" ||
    { cat "$work/program.log" >&2; fail "$1 showed no window \"$title\" within 120 s"; }
  wineserver -w
}

case $which in
zip)
  unpacked=$work/unpacked
  mkdir -p "$unpacked"
  unzip -q "$zip" -d "$unpacked"
  copy=$unpacked/$name
  for file in quillmere.exe quillmere-cli.exe platforms/qwindows.dll styles/qwindowsvistastyle.dll \
    quillmere.portable quillmere.prs LICENSE.txt licenses/SOURCES.txt; do
    [ -f "$copy/$file" ] || fail "the zip has no $name/$file"
  done
  while read -r dll; do
    [ -f "$copy/$dll" ] || fail "the zip has no $dll, which the programs import"
  done <"$build/package/$name-dlls.txt"
  # Nothing but what the programs need: every DLL beside them is one they import.
  for dll in "$copy"/*.dll; do
    grep -ixF "$(basename "$dll")" "$build/package/$name-dlls.txt" >/dev/null ||
      fail "the zip carries $(basename "$dll"), which no program imports"
  done
  shows_window "$copy/quillmere.exe"
  # The portable copy keeps its settings beside it: nothing went to %APPDATA%.
  appdata=$(find "$WINEPREFIX/drive_c/users" -maxdepth 4 -type d -name quillmere -path '*AppData/Roaming*')
  [ -z "$appdata" ] || fail "the portable copy made $appdata"
  echo "the portable copy showed its window \"$title\""
  ;;
installer)
  wine "$setup" /S >"$work/setup.log" 2>&1 || { cat "$work/setup.log" >&2; fail "the installer failed"; }
  wineserver -w
  installed="$WINEPREFIX/drive_c/Program Files/Quillmere"
  [ -f "$installed/quillmere.exe" ] || fail "the installer put no quillmere.exe into $installed"
  [ -f "$installed/uninstall.exe" ] || fail "the installer put no uninstall.exe into $installed"
  [ ! -e "$installed/quillmere.portable" ] || fail "the installed copy is marked portable"
  link="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillmere.lnk"
  [ -f "$link" ] || fail "the installer made no Start-menu entry ($link)"
  shows_window "$installed/quillmere.exe"
  # An installed copy keeps its settings in %APPDATA%\quillmere, where it put the sample presets.
  settings=$(find "$WINEPREFIX/drive_c/users" -maxdepth 5 -type f -name quillmere.prs -path '*AppData/Roaming/quillmere/*')
  [ -n "$settings" ] || fail "the installed program put no sample presets into %APPDATA%\\quillmere"
  wine "$installed/uninstall.exe" /S >"$work/uninstall.log" 2>&1 ||
    { cat "$work/uninstall.log" >&2; fail "the uninstaller failed"; }
  # The uninstaller runs on from a copy of itself in the temporary folder: wait for it.
  wineserver -w
  if [ -e "$installed" ]; then
    find "$installed" >&2
    fail "the uninstaller left $installed behind"
  fi
  [ ! -e "$link" ] || fail "the uninstaller left the Start-menu entry"
  [ -f "$settings" ] || fail "the uninstaller removed the user's settings ($settings)"
  echo "installed, started (window \"$title\") and uninstalled; the settings stayed"
  ;;
*)
  fail "usage: packages.sh zip|installer SOURCE_DIR BUILD_DIR WORK_FOLDER WINDOW_TITLE"
  ;;
esac
