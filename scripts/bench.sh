#!/usr/bin/env bash
# Builds the benchmarks and prints their figures.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
for b in build/bin/bench_*; do
  echo "== $(basename "$b")"
  "$b"
done
