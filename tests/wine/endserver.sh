#!/bin/sh
# Ends the Wine server that makeprefix.sh keeps running for the prefix $1.
export WINEPREFIX="$1"
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
