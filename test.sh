#!/usr/bin/env bash
# Installs what is missing, then builds and tests two configurations, saying how long each stage
# took:
#   test          clang Debug with ASan + UBSan and the libFuzzer targets (build/test)
#   release-test  g++ Release, the player ./run.sh plays, with the same tests (build/release-test)
# Both run the whole suite even when the first fails; the script fails when either did. Any
# arguments go to both ctest runs (./test.sh -L script). KESTU_JOBS overrides the parallel jobs
# (default: the cores).
set -euo pipefail
cd "$(dirname "$0")"
stage() { printf '== %s: %ds\n' "$1" "$(( $(date +%s) - $2 ))"; }
jobs=${KESTU_JOBS:-$(nproc)}

t=$(date +%s); ./tools/install-deps.sh; stage "install" "$t"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# One configuration: configure, build, ctest. Its outcome goes into results.
declare -A results=()
run_preset() {
  local preset=$1 t
  shift
  t=$(date +%s)
  if ! cmake --preset "$preset" >/dev/null; then
    stage "$preset configure" "$t"
    results[$preset]="FAILED (configure)"
    return
  fi
  stage "$preset configure" "$t"
  t=$(date +%s)
  if ! cmake --build --preset "$preset" -j "$jobs"; then
    stage "$preset build" "$t"
    results[$preset]="FAILED (build)"
    return
  fi
  stage "$preset build" "$t"
  t=$(date +%s)
  if ctest --preset "$preset" -j "$jobs" "$@"; then
    results[$preset]="passed"
  else
    results[$preset]="FAILED (ctest)"
  fi
  stage "$preset ctest" "$t"
}

presets=(test release-test)
for preset in "${presets[@]}"; do run_preset "$preset" "$@"; done

rc=0
for preset in "${presets[@]}"; do
  printf '== %s: %s\n' "$preset" "${results[$preset]}"
  [ "${results[$preset]}" = passed ] || rc=1
done
exit $rc
