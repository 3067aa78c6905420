#!/usr/bin/env bash
# Instruction counts of bench_script_vs_lua, ours against lua5.4, case by case: the steadier
# figure where the benchmark's timings are noisy. Needs valgrind (callgrind) and lua5.4; the
# tests and ./test.sh never need it.
#
# Usage: tools/callgrind-vs-lua.sh [BUILD_DIR] [CASE_REGEX]
#   BUILD_DIR   a Release build with KESTU_BENCH=ON (default build/rel)
#   CASE_REGEX  which cases, matched against "<set>/<case>" (default: all)
# Example: tools/callgrind-vs-lua.sh build/rel 'natural/(fib|sieve)'
#
# How a case is isolated:
#   ours  The benchmark runs under callgrind with a filter for the one case, collecting only
#         inside RunInNewFrame (--toggle-collect), which is one run of the script's main with
#         its frame and nothing of the compile, the harness or the Lua rounds; the count is
#         divided by the number of runs: the harness's rounds (its fixed iteration count) times
#         the runs of each round (the same count as the Lua script's runs).
#   lua   The benchmark keeps the Lua script it ran (KESTU_BENCH_KEEP_LUA). The script runs its
#         workload a fixed number of times; lua5.4 runs under callgrind once as written and once
#         with a single run, and the difference divided by the extra runs is one run of the
#         workload, without the interpreter's start, the compile of the chunk or its output.
# Prints a table: case, ours per run, lua per run, ours / lua.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/rel}
filter=${2:-.}
bench=$build/bench/bench_script_vs_lua
for tool in valgrind callgrind_annotate lua5.4; do
  if ! command -v "$tool" >/dev/null; then
    echo "callgrind-vs-lua: $tool is not installed (Debian: valgrind, lua5.4)" >&2
    exit 2
  fi
done
if [[ ! -x $bench ]]; then
  echo "callgrind-vs-lua: no $bench (configure with -DKESTU_BENCH=ON and build bench_script_vs_lua)" >&2
  exit 2
fi

work=$(mktemp -d /tmp/callgrind-vs-lua.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The instructions callgrind counted in one output file.
total() {
  callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }'
}

cases=$("$bench" --benchmark_list_tests=true | sed -n 's|^ScriptVsLua/\([^/]*/[^/]*\)/.*|\1|p' |
  grep -E -- "$filter" || true)
if [[ -z $cases ]]; then
  echo "callgrind-vs-lua: no case matches '$filter'" >&2
  exit 2
fi

printf '%-20s %16s %16s %8s\n' case ours/run lua/run ratio
for name in $cases; do
  lua_script=$work/workload.lua
  KESTU_BENCH_KEEP_LUA=$lua_script valgrind --tool=callgrind --toggle-collect='RunInNewFrame*' \
    --callgrind-out-file="$work/ours.out" "$bench" --benchmark_filter="^ScriptVsLua/$name/" \
    >"$work/ours.log" 2>&1 || { cat "$work/ours.log" >&2; exit 1; }
  if grep -q 'ERROR OCCURRED' "$work/ours.log"; then
    grep -A1 'ERROR OCCURRED' "$work/ours.log" >&2
    exit 1
  fi
  ours_total=$(total "$work/ours.out")
  rounds=$("$bench" --benchmark_list_tests=true | sed -n "s|^ScriptVsLua/$name/iterations:\([0-9]*\)/.*|\1|p")
  runs=$(sed -n 's/^for run = 1, \([0-9]*\) do$/\1/p' "$lua_script")
  if [[ -z $rounds || -z $runs || $runs -lt 2 ]]; then
    echo "callgrind-vs-lua: $name: no round or run count found" >&2
    exit 1
  fi
  ours_runs=$(( rounds * runs ))
  sed "s/^for run = 1, $runs do\$/for run = 1, 1 do/" "$lua_script" >"$work/once.lua"
  valgrind --tool=callgrind --callgrind-out-file="$work/lua.out" lua5.4 "$lua_script" \
    >/dev/null 2>"$work/lua.log" || { cat "$work/lua.log" >&2; exit 1; }
  valgrind --tool=callgrind --callgrind-out-file="$work/once.out" lua5.4 "$work/once.lua" \
    >/dev/null 2>"$work/once.log" || { cat "$work/once.log" >&2; exit 1; }
  lua_run=$(( ($(total "$work/lua.out") - $(total "$work/once.out")) / (runs - 1) ))
  ours_run=$(( ours_total / ours_runs ))
  [[ -z ${CALLGRIND_VS_LUA_DEBUG:-} ]] || echo "$name: ours $ours_total over $ours_runs runs; lua runs $runs" >&2
  printf '%-20s %16d %16d %8s\n' "$name" "$ours_run" "$lua_run" \
    "$(awk -v a="$ours_run" -v b="$lua_run" 'BEGIN { printf "%.3f", a / b }')"
done
