#!/usr/bin/env bash
# The desktop player where no window can be seen (tests/platform/host/NoDisplayTest.sh PLAYER):
# every start without a display ends at once as a failed start (status 1, the host's line on
# stderr, nothing written beside the player), a box before the window prints its text first,
# and a video driver that shows nothing still opens the window when it is asked for by name.
set -u
player=$1
work=$(mktemp -d)
holder=
cleanup() {
  if [ -n "$holder" ]; then kill -KILL "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL $1: $2"
  [ -n "${3:-}" ] && printf 'stderr:\n%s\n' "$3"
  failures=$((failures + 1))
}

# Long enough for a start-up under the sanitizers on a busy machine; a start that waits on a
# window nobody sees never ends, so it runs into this.
limit=30
hostLine="kestu2: no display to open a window on"
doubleLaunch="二重起動は禁止です。"
cannotOpen="ファイルを開けません。"
runtime=$(mktemp -d -p "$work")
chmod 700 "$runtime"

# A fresh folder holding only the player.
new_folder() {
  local folder
  folder=$(mktemp -d -p "$work")
  cp "$player" "$folder/kestu2run"
  echo "$folder"
}

# Runs the player in a fresh folder with no display in its environment, changed further by the
# env(1) words given before "--" (options first), with the arguments after it; sets status, err
# and folder.
run_without_display() {
  local changes=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    changes+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  folder=$(new_folder)
  err=$(cd "$folder" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    XDG_RUNTIME_DIR="$runtime" SDL_AUDIODRIVER=dummy env "${changes[@]}" \
    timeout -s KILL "$limit" ./kestu2run "$@" 2>&1 >/dev/null)
  status=$?
}

# The failed start: status 1 within the limit, the host's line, only the player in its folder.
check_failed_start() {
  local name=$1
  if [ "$status" -eq 137 ]; then
    fail "$name" "still running after ${limit}s" "$err"
    return
  fi
  [ "$status" -eq 1 ] || fail "$name" "status $status, not 1" "$err"
  case "$err" in *"$hostLine"*) ;; *) fail "$name" "the host's line is missing" "$err" ;; esac
  local left
  left=$(ls -A "$folder")
  [ "$left" = "kestu2run" ] || fail "$name" "written beside the player: $left" "$err"
}

# name | changes to the environment (env(1) words) | arguments
cases=(
  "no display at all||"
  "DISPLAY naming no server|DISPLAY=:32767|"
  "DISPLAY empty|DISPLAY=|"
  "WAYLAND_DISPLAY naming no socket|WAYLAND_DISPLAY=kestu2-no-such-socket|"
  "XDG_RUNTIME_DIR unset|-u XDG_RUNTIME_DIR WAYLAND_DISPLAY=wayland-0|"
  "no server on either display|DISPLAY=:32767 WAYLAND_DISPLAY=kestu2-no-such-socket|"
  "SDL_VIDEODRIVER empty|SDL_VIDEODRIVER=|"
  "a bad command line|DISPLAY=:32767|kestu2kit_call x"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name environment arguments <<<"$row"
  # shellcheck disable=SC2086  # the table's fields are word lists
  run_without_display $environment -- $arguments
  check_failed_start "$name"
done

# A driver that shows nothing, asked for: the window opens as it always did, and the start goes
# on to the project (none here: its box waits over the window). Another player of this user may
# hold the lock for a moment (a test running beside this one): then the start is tried again.
holder_folder=
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  holder_folder=$(new_folder)
  (cd "$holder_folder" && exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11,OFFSCREEN \
    SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$runtime" ./kestu2run 2>"$work/holder.err" >/dev/null) &
  holder=$!
  for _ in $(seq 1 $((limit * 10))); do
    grep -q -F -e "$cannotOpen" -e "$doubleLaunch" "$work/holder.err" && break
    kill -0 "$holder" 2>/dev/null || break
    sleep 0.1
  done
  grep -q -F "$doubleLaunch" "$work/holder.err" || break
  kill -KILL "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  holder=
  sleep 1
done
holderErr=$(cat "$work/holder.err")
if [ -z "$holder" ]; then
  fail "offscreen asked for" "another player held the lock through every attempt" "$holderErr"
elif ! kill -0 "$holder" 2>/dev/null; then
  fail "offscreen asked for" "the player ended" "$holderErr"
else
  case "$holderErr" in *"$cannotOpen"*) ;;
    *) fail "offscreen asked for" "no box about the missing project" "$holderErr" ;; esac
  case "$holderErr" in *"$hostLine"*) fail "offscreen asked for" "refused" "$holderErr" ;; esac

  # A second player while that one holds the lock: the box's text, then the failed start.
  run_without_display --
  check_failed_start "a second player"
  boxAt=$(printf '%s\n' "$err" | grep -n -F "$doubleLaunch" | head -n 1 | cut -d: -f1)
  hostAt=$(printf '%s\n' "$err" | grep -n -F "$hostLine" | head -n 1 | cut -d: -f1)
  if [ -z "$boxAt" ]; then
    fail "a second player" "the box's text is missing" "$err"
  elif [ -n "$hostAt" ] && [ "$boxAt" -gt "$hostAt" ]; then
    fail "a second player" "the box's text comes after the host's line" "$err"
  fi
fi

[ "$failures" -eq 0 ] || exit 1
echo "every start without a display ended as a failed start; offscreen asked for opened the window"
