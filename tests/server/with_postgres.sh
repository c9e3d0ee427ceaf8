#!/usr/bin/env bash
# Runs a command against a throwaway PostgreSQL cluster: initdb in a fresh temporary folder as an
# unprivileged user (PostgreSQL refuses to run as root), listening only on a socket in that folder, stopped
# and removed afterwards, also when the command fails or the script is interrupted.
# The command finds the database address in DT_TEST_POSTGRES (a postgresql:// URL), the cluster's data
# folder in DT_TEST_PGDATA and, in DT_TEST_PGCTL, a command that runs pg_ctl on it as the cluster's owner
# (e.g. "$DT_TEST_PGCTL restart"), for tests of a database that goes away.
#   with_postgres.sh COMMAND [ARGS...]
set -euo pipefail

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/initdb" ] || { echo "FAIL: PostgreSQL is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }

run_as=()
owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  owner=drumtopple-pg
  if ! id "$owner" >/dev/null 2>&1; then
    # Several test runs may start at once: the second useradd fails harmlessly if the first made the user.
    useradd --system --no-create-home --shell /usr/sbin/nologin "$owner" 2>/dev/null || id "$owner" >/dev/null
  fi
  run_as=(runuser -u "$owner" --)
fi

dir=$(mktemp -d /tmp/dt_pg.XXXXXX)
chmod 755 "$dir"
[ "$(id -u)" -eq 0 ] && chown "$owner" "$dir"
stop() {
  "${run_as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 130' INT TERM

"${run_as[@]}" "$bin/initdb" -D "$dir/data" -U "$owner" --auth=trust -E UTF8 --no-locale >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log" >&2; echo "FAIL: initdb" >&2; exit 1; }
# No TCP port at all; the socket lives in the folder, so parallel clusters never meet. A test cluster is
# thrown away afterwards: no need to flush anything to disk (DT_PG_SETTINGS overrides that, for benchmarks).
settings=${DT_PG_SETTINGS:--c fsync=off -c synchronous_commit=off -c full_page_writes=off}
"${run_as[@]}" "$bin/pg_ctl" -D "$dir/data" -w -t 60 -l "$dir/server.log" \
  -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c max_connections=200 $settings" \
  start >/dev/null || { cat "$dir/server.log" >&2; echo "FAIL: PostgreSQL did not start" >&2; exit 1; }

printf '#!/bin/sh\nexec %s "%s/pg_ctl" "$@" -D "%s/data" -w -t 60 -l "%s/server.log"\n' "${run_as[*]:-}" "$bin" "$dir" "$dir" >"$dir/pgctl"
chmod 755 "$dir/pgctl"
export DT_TEST_POSTGRES="postgresql:///postgres?host=$dir&user=$owner"
export DT_TEST_PGDATA="$dir/data" DT_TEST_PGCTL="$dir/pgctl"
"$@"
