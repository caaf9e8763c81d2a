#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test against real servers and
# drivers (a throwaway MariaDB and a throwaway PostgreSQL are started for the run and stopped
# after it), then a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8
scripts/install-deps.sh
TAVLO_CMAKE_ARGS="-DTAVLO_WERROR=ON" scripts/build.sh
trap 'scripts/postgresql-test.sh stop || true; scripts/mariadb-test.sh stop' EXIT
scripts/mariadb-test.sh start
scripts/postgresql-test.sh start
# The tests of PostgreSQL fail rather than skip when this server does not answer.
export TAVLO_TEST_PG_STARTED=1
ctest --test-dir build --output-on-failure -j"$(nproc)"
scripts/sanitize.sh
scripts/fuzz.sh
