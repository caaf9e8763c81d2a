#!/usr/bin/env bash
# Builds the benchmarks and prints their figures beside their anchors and goals (the database ones
# run against a throwaway MariaDB started for the run). A benchmark that meets an error stops the
# run, named.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8
scripts/build.sh
trap 'scripts/mariadb-test.sh stop' EXIT
scripts/mariadb-test.sh start
for b in build/bin/bench_*; do
  name=$(basename "$b")
  echo "== $name"
  if ! "$b"; then
    echo "scripts/bench.sh: $name failed; the run stops here." >&2
    exit 1
  fi
done
echo "scripts/bench.sh: every benchmark ran."
