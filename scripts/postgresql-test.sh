#!/usr/bin/env bash
# Starts or stops the throwaway PostgreSQL server of the tests: a fresh cluster under the build
# tree, listening on 127.0.0.1:$TAVLO_TEST_PG_PORT (default 35432) and on a socket in its folder,
# with the test login tavlo / tavlo-test (password checked) owning the database tavlo_test.
#   scripts/postgresql-test.sh start|stop [folder]
# initdb refuses to run as root, so under root the cluster belongs to the user "nobody".
set -euo pipefail
cd "$(dirname "$0")/.."
action=${1:?start or stop}
dir=$(realpath -m "${2:-build/postgresql-test}")
port=${TAVLO_TEST_PG_PORT:-35432}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "PostgreSQL is not installed (scripts/install-deps.sh)."; exit 1; }

owner=$(id -un)
as_owner() { "$@"; }
if [ "$(id -u)" -eq 0 ]; then
  owner=nobody
  as_owner() { setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups -- "$@"; }
fi
# The cluster's files, socket and log. The owner must reach them, which a build tree in a
# private home folder does not allow: such a tree holds only a link to a folder under /tmp.
cluster=$dir/cluster

ping() { [ -d "$cluster/run" ] && as_owner "$bin/pg_isready" -q -h "$(realpath "$cluster")/run" -p "$port"; }

case $action in
start)
  if ping; then exit 0; fi
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "Port $port on 127.0.0.1 is taken by another server; set TAVLO_TEST_PG_PORT to a free port."
    exit 1
  fi
  if [ -L "$cluster" ]; then rm -rf "$(readlink "$cluster")"; fi
  rm -rf "$dir"; mkdir -p "$dir"
  if as_owner test -x "$dir"; then
    mkdir "$cluster"
  else
    ln -s "$(mktemp -d /tmp/tavlo-postgresql-test.XXXXXX)" "$cluster"
    chmod 755 "$(readlink "$cluster")"
  fi
  c=$(realpath "$cluster")
  mkdir -p "$c/data" "$c/run"
  touch "$c/server.log"
  chown "$owner" "$c/data" "$c/run" "$c/server.log"
  chmod 700 "$c/data"
  # No password on the socket for the set-up below; passwords are checked on TCP.
  as_owner "$bin/initdb" -D "$c/data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
    --encoding=UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log"; exit 1; }
  # A test server: durability is not wanted, a quick start is.
  as_owner "$bin/pg_ctl" -D "$c/data" -l "$c/server.log" -w -t 30 -o "-p $port -k $c/run \
    -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" start >/dev/null \
    || { echo "PostgreSQL did not start:"; tail -n 30 "$c/server.log"; exit 1; }
  as_owner "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$c/run" -p "$port" -U postgres -d postgres <<'SQL'
CREATE ROLE tavlo LOGIN PASSWORD 'tavlo-test' CREATEDB CREATEROLE;
CREATE DATABASE tavlo_test OWNER tavlo ENCODING 'UTF8';
SQL
  echo "PostgreSQL test server on 127.0.0.1:$port (socket folder $c/run)"
  ;;
stop)
  if [ -e "$cluster/data/postmaster.pid" ]; then
    as_owner "$bin/pg_ctl" -D "$(realpath "$cluster")/data" -m fast -w -t 30 stop >/dev/null 2>&1 || true
  fi
  if [ -L "$cluster" ]; then rm -rf "$(readlink "$cluster")" "$cluster"; fi
  ;;
*) echo "usage: $0 start|stop [folder]"; exit 2 ;;
esac
