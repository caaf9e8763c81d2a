#!/usr/bin/env bash
# Installs what is missing, builds tavlo and starts it in the caller's working directory: it reads
# its shipped files beside its bin/ folder and keeps the user's own in $TAVLO_CONFIG_DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
(cd "$root" && scripts/install-deps.sh && scripts/build.sh tavlo)
exec "$root/build/bin/tavlo" "$@"
