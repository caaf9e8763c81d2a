#!/usr/bin/env bash
# Starts or stops the throwaway MariaDB server of the tests: data folder under the build tree,
# listening on 127.0.0.1:$TAVLO_TEST_MYSQL_PORT (default 33306), with the test login
# tavlo / tavlo-test that may do everything.
#   scripts/mariadb-test.sh start|stop [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
action=${1:?start or stop}
dir=$(realpath -m "${2:-build/mariadb-test}")
port=${TAVLO_TEST_MYSQL_PORT:-33306}
sock=$dir/sock

ping() { mariadb-admin --no-defaults --socket="$sock" -uroot ping >/dev/null 2>&1; }

case $action in
start)
  if ping; then exit 0; fi
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "Port $port on 127.0.0.1 is taken by another server; set TAVLO_TEST_MYSQL_PORT to a free port."
    exit 1
  fi
  rm -rf "$dir"; mkdir -p "$dir"
  mariadb-install-db --no-defaults --datadir="$dir/data" --user="$(id -un)" \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 \
    || { cat "$dir/install.log"; exit 1; }
  mariadbd --no-defaults --datadir="$dir/data" --socket="$sock" --port="$port" \
    --bind-address=127.0.0.1 --user="$(id -un)" --skip-name-resolve --pid-file="$dir/pid" \
    --innodb-buffer-pool-size=256M --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci --log-error="$dir/error.log" >/dev/null 2>&1 &
  for _ in $(seq 1 120); do ping && break; sleep 0.25; done
  ping || { echo "MariaDB did not start:"; tail -n 30 "$dir/error.log"; exit 1; }
  mariadb --no-defaults --socket="$sock" -uroot <<'SQL'
CREATE USER IF NOT EXISTS 'tavlo'@'127.0.0.1' IDENTIFIED BY 'tavlo-test';
GRANT ALL PRIVILEGES ON *.* TO 'tavlo'@'127.0.0.1' WITH GRANT OPTION;
CREATE DATABASE IF NOT EXISTS tavlo_test CHARACTER SET utf8mb4;
SQL
  echo "MariaDB test server on 127.0.0.1:$port (socket $sock)"
  ;;
stop)
  if [ -f "$dir/pid" ]; then
    mariadb-admin --no-defaults --socket="$sock" -uroot shutdown >/dev/null 2>&1 || kill "$(cat "$dir/pid")" 2>/dev/null || true
    for _ in $(seq 1 80); do [ -f "$dir/pid" ] || break; sleep 0.25; done
  fi
  ;;
*) echo "usage: $0 start|stop [folder]"; exit 2 ;;
esac
