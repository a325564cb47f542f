#!/bin/sh
# Runs the Linux quillmere-cli and quillmere-cli.exe under Wine on the same table of names
# (blanks, %, &, non-ASCII letters) and fails unless both write exactly the same files, byte
# for byte, and list them alike.
# Usage: samefiles.sh LINUX_CLI WINDOWS_CLI WORK_FOLDER
set -eu
linux_cli=$1
windows_cli=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
# A step of this script that fails stops it (set -e): it must say so, not end with a bare status.
trap 'status=$?; if [ "$status" -ne 0 ] && [ ! -s "$work/failures" ]; then
  echo "samefiles.sh stopped with status $status before its comparisons ended" >&2; fi' EXIT

# Each run: a layout, then the names of the left and right clips (folder\name, '|' between).
# The batch file must hold its names in code page 437, so the non-ASCII names of the runs with
# a batch file keep to its letters; the scripts-only run takes any letter.
runs='
batch|[Input]\nFormat=1\n[Output]\nMakeffmpeg=1\n[File]\nPrefix=o_\n|clips %PATH% & co\a b_L.avi|clips %PATH% & co\a b_R.avi|clips %PATH% & co\100% & été_L.avi|clips %PATH% & co\100% & été_R.avi
scripts|[Input]\nFormat=1\n|日本 €\x & y_L.avi|日本 €\x & y_R.avi|日本 €\Ünïcödé !^_L.avi|日本 €\Ünïcödé !^_R.avi
'

status=0
printf '%s\n' "$runs" | while IFS='|' read -r name layout l1 r1 l2 r2; do
  [ -n "$name" ] || continue
  for side in linux windows; do
    root=$work/$name/$side/c
    mkdir -p "$root/cfg"
    printf "$layout" >"$root/cfg/run.lay"
    for clip in "$l1" "$r1" "$l2" "$r2"; do
      host=$(printf '%s' "$clip" | tr '\\' '/')
      mkdir -p "$root/$(dirname "$host")"
      : >"$root/$host"
    done
  done
  set -- --no-launch --settings 'C:\cfg\run.lay' \
    --left "C:\\$l1" --left "C:\\$l2" --right "C:\\$r1" --right "C:\\$r2"
  (cd "$work/$name/linux" && LC_ALL=C.UTF-8 "$linux_cli" convert --drive "C:=$work/$name/linux/c" "$@" \
    >../linux.out 2>../linux.err) ||
    { echo "the Linux run $name ended with $?; its standard error:"; cat "$work/$name/linux.err"; } >>"$work/failures"
  winroot="Z:$(printf '%s' "$work/$name/windows/c" | tr '/' '\\')"
  (cd "$work/$name/windows" && LC_ALL=C.UTF-8 WINEDEBUG=-all wine "$windows_cli" \
    convert --drive "C:=$winroot" "$@" >../windows.out 2>../windows.err) ||
    { echo "the Windows run $name ended with $?; its standard error:"; cat "$work/$name/windows.err"; } >>"$work/failures"
  # Standard output is a text stream, with CR LF on Windows: the lists are compared as lines.
  tr -d '\r' <"$work/$name/windows.out" >"$work/$name/windows.lines"
  if ! cmp -s "$work/$name/linux.out" "$work/$name/windows.lines"; then
    echo "the runs $name list different files:" >>"$work/failures"
    diff "$work/$name/linux.out" "$work/$name/windows.lines" >>"$work/failures" || true
  fi
  if ! diff -r "$work/$name/linux/c" "$work/$name/windows/c" >>"$work/failures"; then
    echo "the runs $name wrote different files" >>"$work/failures"
  fi
  echo "== $name: $(wc -l <"$work/$name/linux.out") files listed"
  cat "$work/$name/linux.out"
done
if [ -s "$work/failures" ]; then
  cat "$work/failures" >&2
  exit 1
fi
