#!/bin/sh
# Builds the libFuzzer targets with clang and runs each on a copy of its seed corpus.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# SECONDS is the time per target (default 60). TARGETs are any of: settings presets deshaker
# naming winpath strictint cli progress batchtext (default: all of them). Everything goes to the
# build folder, $QUILLMERE_FUZZ_BUILD or build-fuzz at the repository root: the build, the
# working corpora (corpus/<target>, seeded from fuzz/corpus/<target>, which is never written),
# each run's log (logs/<target>.log) and the input of any finding (artifacts/<target>/).
# Reproduce a finding with `build-fuzz/bin/fuzz_<target> <file>`. Exits non-zero when any target
# finds something.
#
# Needs clang and libclang-rt-14-dev besides what the project build needs (cmake, ninja-build,
# libcli11-dev).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLMERE_FUZZ_BUILD:-$root/build-fuzz}
all="settings presets deshaker naming winpath strictint cli progress batchtext"

usage() {
  echo "usage: fuzz/run.sh [SECONDS] [TARGET...]; targets: $all" >&2
  exit 2
}

seconds=60
if [ $# -gt 0 ]; then
  case $1 in
    '' | *[!0-9]*) ;;
    *)
      seconds=$1
      shift
      ;;
  esac
fi
[ "$seconds" -gt 0 ] || usage
for target in "$@"; do
  case " $all " in
    *" $target "*) ;;
    *)
      echo "fuzz/run.sh: no target \"$target\"" >&2
      usage
      ;;
  esac
done
# shellcheck disable=SC2086 # the fixed list of targets, split into words
[ $# -gt 0 ] || set -- $all

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLMERE_FUZZ=ON -DQUILLMERE_BUILD_APP=OFF -DQUILLMERE_BUILD_TESTS=OFF -DQUILLMERE_WERROR=ON
for target in "$@"; do
  cmake --build "$build" -j2 --target "fuzz_$target"
done

# The targets' temporary files: in memory when /dev/shm is there, and removed whatever happens.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch=$(mktemp -d /dev/shm/quillmere-fuzz.XXXXXX)
else
  scratch=$(mktemp -d)
fi
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

# Runs target $1 for $seconds on its working corpus; the status is libFuzzer's.
run_target() {
  corpus=$build/corpus/$1
  artifacts=$build/artifacts/$1/
  log=$build/logs/$1.log
  dict=$root/fuzz/dict/$1.dict
  mkdir -p "$corpus" "$artifacts" "$build/logs"
  cp "$root/fuzz/corpus/$1/"* "$corpus/"
  set -- "$build/bin/fuzz_$1" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts"
  if [ -f "$dict" ]; then
    set -- "$@" -dict="$dict"
  fi
  QUILLMERE_FUZZ_TMPDIR=$scratch ASAN_OPTIONS=detect_leaks=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$@" "$corpus" >"$log" 2>&1
}

failed=
for target in "$@"; do
  if run_target "$target"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$target.log")
    echo "fuzz $target: ${runs:-?} executions in $seconds s, no finding"
  else
    echo "fuzz $target: FINDING (log: $build/logs/$target.log)"
    tail -n 60 "$build/logs/$target.log"
    failed="$failed $target"
  fi
done

if [ -n "$failed" ]; then
  echo "fuzz: findings in:$failed" >&2
  exit 1
fi
