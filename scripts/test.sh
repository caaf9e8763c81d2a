#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test against real servers and
# drivers (a throwaway MariaDB is started for the run and stopped after it), then a bounded
# fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8
scripts/install-deps.sh
TAVLO_CMAKE_ARGS="-DTAVLO_WERROR=ON" scripts/build.sh
trap 'scripts/mariadb-test.sh stop' EXIT
scripts/mariadb-test.sh start
ctest --test-dir build --output-on-failure -j"$(nproc)"
scripts/sanitize.sh
scripts/fuzz.sh
