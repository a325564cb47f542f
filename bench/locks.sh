#!/bin/sh
# Times the lock step of a run of 100,000 pairs (a script, an output and a log each) with at most
# 1,024 open files, and a second run's locks beside them, then checks that nothing is left in
# the lock folder. Usage: bench/locks.sh [path to bench_locks] [pairs]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-"$root/build/bin/bench_locks"}
"$bench" "${2:-100000}"
