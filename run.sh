#!/usr/bin/env bash
# Installs what is missing, builds Release and runs what the player has so far.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
bin=build/release
if [ -x "$bin/app/kestu2run" ] && [ -d "$bin/sample" ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$bin/app/kestu2run" "KESTU2KIT_CALL $PWD/$bin/sample/Main.ks2"
  fi
fi
echo "The player is not built yet; this build has the project writer (build/release/tools/kestu2pack)."
