#!/usr/bin/env bash
# Installs what is missing, builds the game in Release and starts it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release --target bramblecrest bramblecrest-relay
exec build/release/bin/bramblecrest "$@"
