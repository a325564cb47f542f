#!/bin/sh
# Installs the Debian packages of the given lists (default: packages.txt, what Quillmere builds
# with) when any of them is missing.
set -eu
here=$(dirname "$0")
[ $# -eq 0 ] && set -- packages.txt
packages=""
for list in "$@"; do
  packages="$packages $(cat "$here/$list")"
done
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update
# shellcheck disable=SC2086
$sudo apt-get install -y $missing
