#!/usr/bin/env bash
# Configures and builds the project in build/ (targets may be named as arguments).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build ${TAVLO_CMAKE_ARGS:-} >/dev/null
if [ $# -gt 0 ]; then
  for t in "$@"; do cmake --build build -j"$(nproc)" --target "$t"; done
else
  cmake --build build -j"$(nproc)"
fi
