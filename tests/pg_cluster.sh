# A throwaway PostgreSQL cluster for the tests, sourced by them: initdb in a
# temporary folder, as an unprivileged user, listening only on a Unix socket
# in that folder and never on TCP. pg_start sets PGHOST to the socket's
# folder and PGDATABASE to "quorvel", a database that holds the setup file's
# schema, which pg_fresh copies; pg_stop stops the cluster and removes the folder. It runs without
# fsync, which a throwaway cluster does not need, unless pg_fsync=on. A
# cluster that cannot start fails the test: a database test never skips.
# pg_halt and pg_resume stop its server and start it again.

pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)

# The server's own psql, not Debian's wrapper of it, which starts perl for
# every call.
psql() { "$pg_bin/psql" "$@"; }

# Runs a command as the cluster's owner: "nobody" when the tests run as
# root, which PostgreSQL refuses to run as, and oneself otherwise.
pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd / && setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@")
  else
    "$@"
  fi
}

pg_start() {
  local setup=$1
  [ -n "$pg_bin" ] && [ -x "$pg_bin/initdb" ] || { echo "FAIL: no PostgreSQL server (initdb) found"; exit 1; }
  pg_dir=$(mktemp -d /tmp/qpg.XXXXXX)
  chmod 755 "$pg_dir"
  [ "$(id -u)" -ne 0 ] || chown nobody:nogroup "$pg_dir"
  pg_as_owner "$pg_bin/initdb" -D "$pg_dir/data" -U postgres --auth=trust \
    --no-instructions -E UTF8 --locale=C >"$pg_dir/initdb.log" 2>&1 ||
    { cat "$pg_dir/initdb.log"; echo "FAIL: initdb"; exit 1; }
  pg_resume
  export PGHOST=$pg_dir PGUSER=postgres PGDATABASE=quorvel
  unset PGPORT PGHOSTADDR PGSERVICE PGPASSWORD
  psql -q -v ON_ERROR_STOP=1 -d postgres -c 'CREATE DATABASE quorvel' >/dev/null ||
    { echo "FAIL: CREATE DATABASE"; exit 1; }
  psql -q -v ON_ERROR_STOP=1 -f "$setup" >/dev/null ||
    { echo "FAIL: the setup file"; exit 1; }
}

# A database NAME made anew as a copy of "quorvel", so as the setup file
# makes one, without running the file again; nothing may be connected to
# "quorvel" meanwhile.
pg_fresh() {
  psql -X -q -d postgres -c "DROP DATABASE IF EXISTS $1" \
    -c "CREATE DATABASE $1 TEMPLATE quorvel STRATEGY FILE_COPY" >/dev/null
}

# Starts the cluster's server, again after pg_halt.
pg_resume() {
  # No TCP at all; the socket in the cluster's own folder.
  pg_as_owner "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w -t 120 \
    -o "-c listen_addresses='' -k $pg_dir -c fsync=${pg_fsync:-off}" start >/dev/null ||
    { cat "$pg_dir/server.log"; echo "FAIL: the PostgreSQL server did not start"; exit 1; }
}

# Stops the server as an administrator restarting it does: fast, ending
# every client's connection; pg_ctl waits until it has stopped.
pg_halt() {
  pg_as_owner "$pg_bin/pg_ctl" -D "$pg_dir/data" -m fast -w -t 120 stop >/dev/null ||
    { echo "FAIL: the PostgreSQL server did not stop"; exit 1; }
}

pg_stop() {
  [ -n "${pg_dir:-}" ] || return 0
  pg_as_owner "$pg_bin/pg_ctl" -D "$pg_dir/data" -m immediate -w stop >/dev/null 2>&1
  rm -rf "$pg_dir"
}
