#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (Debug, ASan + UBSan, fuzz targets)
# and runs every test with ctest, saying how long each stage took.
set -euo pipefail
cd "$(dirname "$0")"
stage() { printf '== %s: %ds\n' "$1" "$(( $(date +%s) - $2 ))"; }
jobs=$(nproc)

t=$(date +%s); ./tools/install-deps.sh; stage "install" "$t"
t=$(date +%s); cmake --preset test >/dev/null; stage "configure" "$t"
t=$(date +%s); cmake --build --preset test -j "$jobs"; stage "build" "$t"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
t=$(date +%s); rc=0
ctest --preset test -j "$jobs" "$@" || rc=$?
stage "ctest" "$t"
exit $rc
