#!/usr/bin/env bash
# Fuzzes every target of the fuzz preset for MINUTES (default 10), as many at once as there
# are cores, each on a copy of its ctest corpus, and prints one line per target: the runs, the
# coverage it gained, and clean or crashed with the input that did it. Exits non-zero when any
# target crashed. Usage: tools/fuzz-long.sh [MINUTES]
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-10}
if ! [[ $minutes =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: tools/fuzz-long.sh [MINUTES]   (whole minutes per target, default 10)" >&2
  exit 2
fi
jobs=$(nproc)
build=build/fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

run=$build/fuzz-long/$(date +%Y%m%d-%H%M%S)
mkdir -p "$run/logs"
# The seed programs write each target's ctest corpus into build/fuzz/fuzz-corpus/<target>.
if ! ctest --test-dir "$build" -L fuzz -R '\.seeds$' -j "$jobs" >"$run/logs/seeds.log" 2>&1; then
  cat "$run/logs/seeds.log" >&2
  echo "fuzz-long: a seed program failed" >&2
  exit 1
fi

# Every fuzz target the build made, so that a new one joins with no list to edit.
targets=()
for exe in "$build"/fuzz/fuzz_*; do
  [[ -f $exe && -x $exe && $exe != *_seeds ]] && targets+=("${exe##*/fuzz_}")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz-long: no fuzz targets in $build/fuzz" >&2
  exit 1
fi
echo "fuzz-long: ${#targets[@]} targets, $minutes min each, $jobs at once; logs, corpora and" \
  "crash inputs in $run"

declare -A running=()  # pid -> target
stop() {
  [ ${#running[@]} -gt 0 ] && kill "${!running[@]}" 2>/dev/null
  exit 130
}
trap stop INT TERM

start() {
  local name=$1
  mkdir -p "$run/corpus/$name" "$run/artifacts/$name"
  # A copy, so that the ctest corpus changes only through ctest.
  cp -R "$build/fuzz-corpus/$name/." "$run/corpus/$name/" 2>/dev/null || true
  "$build/fuzz/fuzz_$name" -max_total_time=$((minutes * 60)) -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$run/artifacts/$name/" "$run/corpus/$name" \
    >"$run/logs/$name.log" 2>&1 &
  running[$!]=$name
}

finish_one() {
  local pid rc=0
  wait -n -p pid "${!running[@]}" || rc=$?
  echo "$rc" >"$run/logs/${running[$pid]}.rc"
  unset "running[$pid]"
}

for name in "${targets[@]}"; do
  [ ${#running[@]} -ge "$jobs" ] && finish_one
  start "$name"
done
while [ ${#running[@]} -gt 0 ]; do finish_one; done

# One line per target from libFuzzer's log: its status lines (INITED after the corpus was
# read, then pulse/NEW/DONE), its final stats and the path of the input it wrote on a crash.
crashed=0
for name in "${targets[@]}"; do
  rc=$(cat "$run/logs/$name.rc")
  [ "$rc" -ne 0 ] && crashed=1
  awk -v name="$name" -v rc="$rc" -v logfile="$run/logs/$name.log" '
    function field(key,   i) {
      for (i = 1; i < NF; ++i) if ($i == key) return $(i + 1)
      return "?"
    }
    /^#[0-9]+\t/ && / cov: / {
      cov = field("cov:"); ft = field("ft:"); corp = field("corp:"); sub(/\/.*/, "", corp)
      runs = substr($1, 2)
      if ($0 ~ /INITED/) { cov0 = cov; ft0 = ft; corp0 = corp }
    }
    /^stat::number_of_executed_units:/ { runs = $2 }
    /^stat::new_units_added:/ { added = $2 }
    /Test unit written to / { artifact = $NF }
    END {
      if (cov0 == "") cov0 = ft0 = corp0 = "?"
      if (cov == "") cov = ft = corp = "?"
      line = sprintf("%-20s runs %10s  new units %5s  cov %s->%s  ft %s->%s  corp %s->%s", name,
                     runs == "" ? "?" : runs, added == "" ? "?" : added, cov0, cov, ft0, ft,
                     corp0, corp)
      if (rc == 0) print line "  clean"
      else if (artifact != "") print line "  CRASHED  " artifact
      else print line "  FAILED (exit " rc ", no input written)  " logfile
    }' "$run/logs/$name.log"
done
exit $crashed
