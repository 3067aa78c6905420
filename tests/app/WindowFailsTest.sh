#!/usr/bin/env bash
# A window that cannot open ends the player as a failed start does: the host's line on stderr,
# status 1, and nothing written beside the player.
set -u
player=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$player" "$folder/kestu2run"
# A display that names no server; x11 only, so that no other video driver is tried.
err=$(cd "$folder" && DISPLAY=:32767 SDL_VIDEODRIVER=x11 timeout 60 ./kestu2run 2>&1 >/dev/null)
status=$?
fail() {
  echo "$1"
  echo "stderr: $err"
  exit 1
}
[ "$status" -eq 1 ] || fail "status $status, not 1"
case "$err" in *"kestu2: no display to open a window on"*) ;; *) fail "the host's line is missing" ;; esac
left=$(ls -A "$folder")
[ "$left" = "kestu2run" ] || fail "written beside the player: $left"
echo "the player ended with status 1 and wrote nothing"
