#!/bin/sh
# Cross-builds the Windows programs with MinGW-w64 in build-windows (with the Windows SDK:
# quillmere.exe, quillmere-cli.exe with the offset search, and all their tests; without it
# quillmere-cli.exe and the core tests) and runs every test under Wine, in a Wine prefix of that
# folder; with the SDK also the window's tests (offscreen) and the tests of the packages that
# scripts/package-windows.sh makes. Give the Linux quillmere-cli (default:
# build/bin/quillmere-cli) to compare the files both programs write.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
linux_cli=${1:-$root/build/bin/quillmere-cli}
cd "$root"
set --
if [ -x "$linux_cli" ]; then
  set -- "-DQUILLMERE_LINUX_CLI=$linux_cli"
fi
cmake --preset windows-mingw "$@"
cmake --build --preset windows-mingw
export WINEPREFIX="$root/build-windows/wineprefix" WINEDEBUG=-all
sh tests/wine/makeprefix.sh "$WINEPREFIX"
# One Wine server for the whole run, instead of one started and stopped for every test. When one
# runs already for this prefix (an earlier run of this script that was cut short), it serves:
# wineserver -p then ends with status 2, which is no failure.
wineserver -p || [ $? -eq 2 ]
trap 'wineserver -k 2>/dev/null || true' EXIT
# Wine's own services start with the first program and then run as long as the server; started
# here, they do not hold the output of a test open (CTest would wait for them).
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
ctest --preset windows-mingw -j2
