#!/usr/bin/env bash
# samples/play.sh on a build (samples/PlayTest.sh BUILD_DIR): without a display it plays the
# headless demo, names every screenshot and ends with status 0; with a display that has no
# server the player's window cannot open, the host's line says so, and the demo follows.
set -u
build=$1
play=$(dirname "$0")/play.sh
fail() {
  echo "$1"
  exit 1
}
# Every "shot" line of the demo names one screenshot.
expected=$(grep -c ' shot "' "$(dirname "$0")/demo.txt")
check_demo() {  # the output of one play
  local out=$1
  case "$out" in *"No display: playing the sample headless through its demo input."*) ;;
    *) fail "the headless line is missing" ;; esac
  local shots
  shots=$(printf '%s\n' "$out" | grep -c '^screenshot .*\.png$')
  [ "$shots" -eq "$expected" ] || fail "$shots screenshots named, not $expected"
  for file in $(printf '%s\n' "$out" | sed -n 's/^screenshot //p'); do
    [ -s "$file" ] || fail "the screenshot $file is missing"
  done
  printf '%s\n' "$out" | tail -n 1 | grep -q "^Screenshots are in $build/screenshots$" ||
    fail "the last line does not name the folder"
}

out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$play" "$build" 2>/dev/null)
status=$?
[ "$status" -eq 0 ] || fail "without a display: status $status"
check_demo "$out"

out=$(env -u WAYLAND_DISPLAY DISPLAY=:97 SDL_VIDEODRIVER=x11 "$play" "$build" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "with a dead display: status $status"
check_demo "$out"
host=$(printf '%s\n' "$out" | grep -n "kestu2: no display to open a window on" | head -n 1 | cut -d: -f1)
demo=$(printf '%s\n' "$out" | grep -n "^No display: playing" | head -n 1 | cut -d: -f1)
[ -n "$host" ] && [ "$host" -lt "$demo" ] || fail "the host's line does not come before the demo"
echo "the sample played headless without a display and after a window that could not open"
