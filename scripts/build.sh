#!/usr/bin/env bash
# Configures and builds Vostrel (the release preset: Release, Qt 5) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake --preset release "$@"
cmake --build --preset release -j"$jobs"
