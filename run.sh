#!/usr/bin/env bash
# Installs what is missing, builds Release with the sample project and plays it: in a window
# when there is a display, otherwise headless through the sample's demo (samples/play.sh).
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec samples/play.sh build/release
