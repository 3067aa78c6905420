#!/usr/bin/env bash
# Plays the packed sample of a build (samples/play.sh BUILD_DIR). With a display, kestu2run is
# copied beside the project in BUILD_DIR/sample and opens its window there; saves stay there.
# Without a display, or when the window cannot open (the player ends as a failed start after
# the host's line that says why), the headless player plays samples/demo.txt on a fresh copy
# in BUILD_DIR/demo and writes its screenshots to BUILD_DIR/screenshots.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] || { echo "usage: samples/play.sh BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
sample=$build/sample
if [ ! -f "$sample/Main.ks2" ] || [ ! -x "$build/app/kestu2run-headless" ]; then
  echo "No packed sample and player in $build: build it first." >&2
  exit 2
fi
failedStart=1  # the player's status when its window cannot open
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/app/kestu2run" ]; then
  cp -f "$build/app/kestu2run" "$sample/kestu2run"
  status=0
  (cd "$sample" && ./kestu2run) || status=$?
  [ "$status" -eq "$failedStart" ] || exit "$status"
fi
echo "No display: playing the sample headless through its demo input."
demo=$build/demo
shots=$build/screenshots
rm -rf "$demo" "$shots"
mkdir -p "$shots"
cp -r "$sample" "$demo"
# The game as packed: without the player, and without the settings and saves a play in the
# window may have left beside it.
rm -f "$demo/kestu2run" "$demo/Config.dat" "$demo"/Global.ks* "$demo"/Local*.ks \
  "$demo"/.*.kestu-write
"$build/app/kestu2run-headless" --exe-folder "$demo" --input "$here/demo.txt" --shots "$shots" --
echo "Screenshots are in $shots"
