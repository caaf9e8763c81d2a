#!/usr/bin/env bash
# Builds the benchmarks and prints their figures (the database ones run against a throwaway
# MariaDB started for the run).
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8
scripts/build.sh
trap 'scripts/mariadb-test.sh stop' EXIT
scripts/mariadb-test.sh start
for b in build/bin/bench_*; do
  echo "== $(basename "$b")"
  "$b"
done
