#!/usr/bin/env bash
# Installs what is missing, builds tavlo and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh tavlo
# The data folder is the working directory: the saved connections and the sample database live there.
root=$(pwd)
cd build/share/tavlo
exec "$root/build/bin/tavlo" "$@"
