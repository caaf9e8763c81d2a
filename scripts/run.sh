#!/usr/bin/env bash
# Installs what is missing, builds tavlo and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh tavlo
exec build/bin/tavlo "$@"
