#!/usr/bin/env bash
# Installs what is missing, builds Release and runs what the player has so far.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
bin=build/release
if [ -x "$bin/app/kestu2run" ] && [ -f "$bin/sample/Main.ks2" ]; then
  # A normal start: the project lies beside the player, so the opening credits play too.
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    cp -f "$bin/app/kestu2run" "$bin/sample/kestu2run"
    exec "$bin/sample/kestu2run"
  fi
  shots="$PWD/$bin/screenshots"
  mkdir -p "$shots"
  echo "No display: playing the sample headless through its demo input."
  "$bin/app/kestu2run-headless" --exe-folder "$bin/sample" --input samples/demo.txt \
    --screenshot "1:$shots/01-start.png" --screenshot "40:$shots/02-credits.png" \
    --screenshot "84:$shots/03-credits-end.png" --screenshot "104:$shots/04-title.png" \
    --screenshot "160:$shots/05-our-credits.png" --screenshot "214:$shots/06-fading-out.png" --
  echo "Screenshots are in $shots"
  exit 0
fi
echo "The player is not built yet; this build has the project writer (build/release/tools/kestu2pack)."
