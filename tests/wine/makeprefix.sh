#!/bin/sh
# Makes the Wine prefix of the Wine test in the folder $1, unless it is made already.
set -eu
prefix=$1
if [ -f "$prefix/system.reg" ] && [ -e "$prefix/dosdevices/z:" ]; then
  exit 0
fi
rm -rf "$prefix"
WINEPREFIX=$prefix WINEDEBUG=-all wineboot --init >/dev/null 2>&1
WINEPREFIX=$prefix wineserver --wait
test -f "$prefix/system.reg"
