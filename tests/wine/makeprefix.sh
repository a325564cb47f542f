#!/bin/sh
# Makes the Wine prefix of the Wine test in the folder $1, unless it is made already, and keeps
# one Wine server running for it until the tests end (wineserver.sh stop): a server that starts
# and stops around every program of the test now and then fails a start that comes just as it
# stops.
set -eu
prefix=$1
export WINEPREFIX="$prefix" WINEDEBUG=-all
if ! { [ -f "$prefix/system.reg" ] && [ -e "$prefix/dosdevices/z:" ]; }; then
  rm -rf "$prefix"
  wineboot --init >/dev/null 2>&1
  wineserver --wait
  test -f "$prefix/system.reg"
fi
# (When a server of the prefix still runs, it serves as well.)
wineserver -p </dev/null >/dev/null 2>&1 || true
# Wine's own services start with the first program and then run as long as the server; started
# here, they hold no output of a test open (CTest would wait for them).
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
