#!/usr/bin/env bash
# The administrator's recipe of the README's "For schools", run as written
# there: each step's commands are read from the block after its
# "<!-- recipe: NAME -->" mark. A throwaway cluster, on a Unix socket in a
# temporary folder and on 127.0.0.1 at a free port, lets roles in by the
# README's pg_hba.conf lines alone, with scram-sha-256; an administrator's
# role that is no superuser sets the record up, and a student and a teacher
# in homes of their own record and read it through the socket and TCP.
# Usage: admin_recipe.sh README SETUP_SQL QUORVEL QUORVEL_REPORT QUORVEL_AUDIT
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/pg_cluster.sh
. "$here/pg_cluster.sh"
readme=$(realpath "$1") setup=$(realpath "$2")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

pg_dir=$(mktemp -d /tmp/qpg.XXXXXX)
trap pg_stop EXIT
dir=$pg_dir/work
mkdir -p "$dir/bin"
ln -s "$(realpath "$3")" "$dir/bin/quorvel"
ln -s "$(realpath "$4")" "$dir/bin/quorvel-report"
ln -s "$(realpath "$5")" "$dir/bin/quorvel-audit"
export PATH=$dir/bin:$PATH

# The lines of the block after the mark, with the three names that stand
# for a real server replaced by this one's: Debian's socket folder, the
# server's host name and the package's setup file.
recipe() {
  awk -v mark="<!-- recipe: $1 -->" '
    $0 == mark { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$readme" |
    sed -e "s|/run/postgresql|$pg_dir|g" -e 's|db\.school\.example|127.0.0.1|g' \
      -e "s|/usr/share/quorvel/quorvel-postgresql.sql|$setup|g"
}
for step in administrator setup pg_hba.conf roles pgpass use bank 'large objects'; do
  [ -n "$(recipe "$step")" ] || { echo "FAIL: the README has no recipe block '$step'"; exit 1; }
done

# Runs a block as ROLE in the home HOME, in that home; the cluster's port
# through PGPORT, since the recipe's server listens on the default port.
as() {
  local role=$1 home=$2
  shift 2
  (cd "$home" && HOME=$home PGUSER=$role PGHOST=$pg_dir "$@")
}
# Runs one line of a block as a student or teacher would: in their home, no
# server in the environment but the port, the entries on standard input.
person() {
  local home=$1 line=$2
  (cd "$home" && env -u PGHOST -u PGUSER HOME="$home" bash -c "$line")
}
line_of() { recipe "$1" | grep -F -- "$2"; }

# The cluster: the README's pg_hba.conf lines first, then stand-ins for the
# rest of Debian's file (the superuser and the administrator let in as peer
# would let them in, every other role by password, on TCP as Debian's does).
[ -n "$pg_bin" ] && [ -x "$pg_bin/initdb" ] || { echo "FAIL: no PostgreSQL server (initdb) found"; exit 1; }
chmod 755 "$pg_dir"
[ "$(id -u)" -ne 0 ] || chown nobody:nogroup "$pg_dir"
pg_as_owner "$pg_bin/initdb" -D "$pg_dir/data" -U postgres --auth=trust \
  --no-instructions -E UTF8 --locale=C >"$pg_dir/initdb.log" 2>&1 ||
  { cat "$pg_dir/initdb.log"; echo "FAIL: initdb"; exit 1; }
{
  recipe pg_hba.conf
  echo 'local all postgres,school trust'
  echo 'local all all scram-sha-256'
  echo 'host all all 127.0.0.1/32 scram-sha-256'
} >"$pg_dir/data/pg_hba.conf"
socket_line=$(grep -n '^local .*+quorvel_student' "$pg_dir/data/pg_hba.conf" | cut -d: -f1)
tcp_line=$(grep -n '^host .*+quorvel_student' "$pg_dir/data/pg_hba.conf" | cut -d: -f1)
[ -n "$socket_line" ] && [ -n "$tcp_line" ] || { echo "FAIL: the README's pg_hba.conf lines"; exit 1; }
started=
for _ in 1 2 3 4 5; do
  # A port that another program holds makes the start fail, and another is tried.
  port=$((20000 + RANDOM % 40000))
  pg_as_owner "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w -t 120 \
    -o "-c listen_addresses=127.0.0.1 -c port=$port -k $pg_dir -c fsync=off -c password_encryption=scram-sha-256 -c log_connections=on" \
    start >/dev/null &&
    { started=yes; break; }
done
[ -n "$started" ] || { cat "$pg_dir/server.log"; echo "FAIL: the PostgreSQL server did not start"; exit 1; }
export PGPORT=$port
unset PGHOSTADDR PGSERVICE PGPASSWORD PGPASSFILE PGDATABASE PGUSER PGHOST

install -d -m 755 "$dir/postgres" "$dir/school" "$dir/alice" "$dir/mr_lee" "$dir/eve"
# Step 1, by an administrator's role that is no superuser.
out=$(as postgres "$dir/postgres" bash -e -c "$(recipe administrator)" 2>&1) ||
  fail "making the administrator's role: $out"
[ "$(as postgres "$dir/postgres" psql -X -A -t -d postgres -c \
  "SELECT rolsuper, rolcreaterole FROM pg_roles WHERE rolname = 'school'")" = 'f|t' ] ||
  fail "the administrator's role is not CREATEROLE without superuser"
out=$(as school "$dir/school" bash -e -c "$(recipe setup)" 2>&1) || fail "the setup as school: $out"
owners=$(as postgres "$dir/postgres" psql -X -A -t -d quorvel -c \
  "SELECT pg_get_userbyid(d.datdba), pg_get_userbyid(n.nspowner)
   FROM pg_database AS d, pg_namespace AS n
   WHERE d.datname = 'quorvel' AND n.nspname = 'quorvel'")
[ "$owners" = 'school|school' ] || fail "the record is not school's: '$owners'"
# Step 3, as the administrator; the passwords are stored as SCRAM secrets.
out=$(as school "$dir/school" bash -e -c "$(recipe roles)" 2>&1) || fail "adding the roles: $out"
[ "$(as postgres "$dir/postgres" psql -X -A -t -d postgres -c \
  "SELECT string_agg(rolname || ' ' || (rolpassword LIKE 'SCRAM-SHA-256\$%'), ',' ORDER BY rolname)
   FROM pg_authid WHERE rolname IN ('alice', 'mr_lee')")" = 'alice true,mr_lee true' ] ||
  fail "the roles' passwords are not SCRAM secrets"
# A role in neither group, which the quiz must tell so.
as school "$dir/school" psql -X -q -d quorvel -c "CREATE ROLE eve LOGIN PASSWORD 'eve-pw'" ||
  fail "adding eve"

# Step 4, in each home; the teacher's and eve's are the student's line with
# their role and password.
pgpass_of() { recipe pgpass | sed -e "s/:alice:alice-first-pw/:$1:$2/"; }
out=$(as alice "$dir/alice" bash -e -c "$(recipe pgpass)" 2>&1) || fail "alice's .pgpass: $out"
out=$(as mr_lee "$dir/mr_lee" bash -e -c "$(pgpass_of mr_lee lee-first-pw)" 2>&1) ||
  fail "mr_lee's .pgpass: $out"
out=$(as eve "$dir/eve" bash -e -c "$(pgpass_of eve eve-pw)" 2>&1) || fail "eve's .pgpass: $out"
for who in alice mr_lee eve; do
  [ "$(stat -c %a "$dir/$who/.pgpass")" = 600 ] ||
    fail "$who's .pgpass has mode $(stat -c %a "$dir/$who/.pgpass")"
done
grep -qx "\*:\*:quorvel:mr_lee:lee-first-pw" "$dir/mr_lee/.pgpass" || fail "mr_lee's .pgpass: $(cat "$dir/mr_lee/.pgpass")"

# Step 5: the student records through the socket and through TCP, each
# login by the README's line of pg_hba.conf for it and by scram-sha-256.
socket_quiz=$(line_of use "alice@/quorvel?host=")
# shellcheck disable=SC2034  # read by name, as ${!line}
tcp_quiz=$(line_of use "alice@127.0.0.1")
report=$(line_of use "quorvel-report")
sessions() {  # alice's sessions, answered turns and turns shown and not answered, as the superuser counts them
  as postgres "$dir/postgres" psql -X -A -t -d quorvel -c \
    "SELECT count(DISTINCT s.id), count(t.entry), count(t.turn) - count(t.entry)
     FROM quorvel.sessions AS s
     LEFT JOIN quorvel.turns AS t ON t.session = s.id WHERE s.student = 'alice'"
}
authenticated() {  # how many logins of ROLE the server let in by line LINE
  grep -c "connection authenticated: identity=\"$1\" method=scram-sha-256 (.*pg_hba.conf:$2)" "$pg_dir/server.log"
}
for way in socket tcp; do
  line=socket_quiz hba=$socket_line
  [ "$way" = tcp ] && line=tcp_quiz hba=$tcp_line
  before=$(authenticated alice "$hba")
  out=$(printf '1\n2\n1\n0\n' | person "$dir/alice" "${!line}" 2>"$dir/err.txt")
  status=$?
  [ "$status" -eq 0 ] && grep -q 'Score: [0-3] of 3 correct\.$' <<<"$out" ||
    fail "alice's quiz through $way: status $status, '$(cat "$dir/err.txt")', '$(tail -n 2 <<<"$out")'"
  [ "$(authenticated alice "$hba")" -gt "$before" ] ||
    fail "alice's quiz through $way was not let in by pg_hba.conf:$hba with scram-sha-256"
done
# Each quiz's stop leaves its fourth turn shown and not answered.
[ "$(sessions)" = '2|6|2' ] || fail "alice's sessions, answered and unanswered turns: '$(sessions)', not 2|6|2"
# The teacher reads them through TCP.
before=$(authenticated mr_lee "$tcp_line")
out=$(person "$dir/mr_lee" "$report" 2>"$dir/err.txt") ||
  fail "the teacher's report: $(cat "$dir/err.txt")"
grep -qx 'Totals: 1 student, 2 sessions, 6 attempts, .* correct' <<<"$out" ||
  fail "the teacher's report: '$(grep '^Totals' <<<"$out")'"
grep -q '^  alice ' <<<"$out" || fail "the report does not list alice"
# Under each of alice's sessions, the turn she stopped at.
out=$(person "$dir/mr_lee" "$report --student alice" 2>"$dir/err.txt") ||
  fail "the teacher's report on alice: $(cat "$dir/err.txt")"
[ "$(sed -n '/^Sessions of alice$/,/^$/p' <<<"$out" | grep -cx '    and 1 turn shown, not answered')" = 2 ] ||
  fail "the teacher's report does not tell each of alice's sessions' turn shown and not answered: '$out'"
[ "$(authenticated mr_lee "$tcp_line")" -gt "$before" ] ||
  fail "the teacher was not let in by pg_hba.conf:$tcp_line with scram-sha-256"

# Who is refused. Each row: whose home, the recipe line made theirs, what
# is wrong, and the message. A refusal records nothing.
cp "$dir/alice/.pgpass" "$dir/alice/pgpass.good"
# The recipe's lines under other roles, read by name in the rows below.
# shellcheck disable=SC2034
{
  teacher_quiz=${socket_quiz//alice@/mr_lee@}
  eve_quiz=${socket_quiz//alice@/eve@}
  student_report=${report//mr_lee@/alice@}
  eve_report=${report//mr_lee@/eve@}
}
while IFS=';' read -r home line what prepare message; do
  [ -n "$home" ] || continue
  cp "$dir/alice/pgpass.good" "$dir/alice/.pgpass"
  chmod 600 "$dir/alice/.pgpass"
  (cd "$dir/$home" && eval "$prepare")
  out=$(echo 1 | person "$dir/$home" "${!line}" 2>"$dir/err.txt")
  status=$?
  [ "$status" -eq 1 ] && [ -z "$out" ] ||
    fail "$what: status $status, output '$out', '$(cat "$dir/err.txt")'"
  grep -qF -- "$message" "$dir/err.txt" || fail "$what: '$(cat "$dir/err.txt")', not '$message'"
done <<ROWS
alice;socket_quiz;a wrong password through the socket;sed -i 's/alice-first-pw/wrong-pw/' .pgpass;password authentication failed for user "alice"
alice;tcp_quiz;a wrong password through TCP;sed -i 's/alice-first-pw/wrong-pw/' .pgpass;password authentication failed for user "alice"
alice;socket_quiz;no password file;rm .pgpass;no password supplied
alice;tcp_quiz;a password file that others may read;chmod 644 .pgpass;has group or world access
mr_lee;teacher_quiz;a teacher starting the quiz;:;quorvel: postgresql://mr_lee@/quorvel: mr_lee is not a student on this server
eve;eve_quiz;a role in neither group starting the quiz;:;quorvel: postgresql://eve@/quorvel: eve is not a student on this server
alice;student_report;a student reading the report;:;quorvel-report: postgresql://alice@127.0.0.1/quorvel: alice is not a teacher on this server
eve;eve_report;a role in neither group reading the report;:;quorvel-report: postgresql://eve@127.0.0.1/quorvel: eve is not a teacher on this server
ROWS
cp "$dir/alice/pgpass.good" "$dir/alice/.pgpass"
chmod 600 "$dir/alice/.pgpass"
[ "$(sessions)" = '2|6|2' ] || fail "a refused login recorded something: '$(sessions)'"
# eve came in by the stand-in lines, not by the README's.
[ "$(authenticated eve "$socket_line")" -eq 0 ] && [ "$(authenticated eve "$tcp_line")" -eq 0 ] ||
  fail "the README's pg_hba.conf lines let eve in"

# Step 6: a bank of the school's own. Before it is installed the server
# refuses its session; installed as a bank was before the server dealt
# turns (its text alone), it deals none, saying to install it again;
# installed by the README's command, twice, it is played and marked.
sed 's/^name = "classic"$/name = "metals"/' "$here/../banks/classic.toml" >"$dir/school/metals.toml"
cp "$dir/school/metals.toml" "$dir/alice/metals.toml"
bank_quiz="$socket_quiz --bank ./metals.toml"
play_bank() { printf '1\n1\n0\n' | person "$dir/alice" "$bank_quiz" 2>"$dir/err.txt"; }
out=$(play_bank) && fail "a bank the server does not hold was played"
grep -qF "this server does not hold the bank metals" "$dir/err.txt" ||
  fail "a bank not installed: '$(cat "$dir/err.txt")'"
old_install=$(recipe bank | sed 's/ *|.*//')
(cd "$dir/school" && eval "$old_install") |
  awk '/^INSERT INTO quorvel.bank_turns/ { stop = 1 } !stop' |
  as school "$dir/school" psql -X -q -v ON_ERROR_STOP=1 -d quorvel >/dev/null ||
  fail "installing the bank's text alone"
out=$(play_bank) && fail "a bank without its table of turns was played"
metals_sha=$(sha256sum <"$dir/school/metals.toml" | cut -c1-8)
grep -qF "this server holds no turns of this session's bank ($metals_sha) to deal in mode bank" "$dir/err.txt" &&
  grep -qF "installs the bank again with: quorvel-audit --bank FILE --sql | psql -d DATABASE" "$dir/err.txt" ||
  fail "a bank installed before the server dealt turns: '$(cat "$dir/err.txt")'"
bank_turns() {
  as postgres "$dir/postgres" psql -X -A -t -d quorvel -c \
    "SELECT count(*) FROM quorvel.bank_turns AS t JOIN quorvel.banks AS b ON b.id = t.bank
     WHERE b.name = 'metals'"
}
for time in first second; do
  out=$(as school "$dir/school" bash -e -o pipefail -c "$(recipe bank)" 2>&1) ||
    fail "installing the bank the $time time: $out"
  [ "$time" = first ] && turns=$(bank_turns)
done
[ "$turns" -gt 0 ] && [ "$(bank_turns)" = "$turns" ] ||
  fail "the bank's turns: $turns after the first install, $(bank_turns) after the second"
out=$(play_bank) || fail "the installed bank: $(cat "$dir/err.txt")"
[ "$(as postgres "$dir/postgres" psql -X -A -t -d quorvel -c \
  "SELECT count(entry) || ' ' || count(*) FROM quorvel.attempts WHERE student = 'alice' AND bank = 'metals'")" = '2 3' ] ||
  fail "the bank's session was not recorded with its 2 answered turns and the one it stopped at"
out=$(person "$dir/mr_lee" "$report" 2>"$dir/err.txt") || fail "the report with the bank: $(cat "$dir/err.txt")"
grep -qx 'Totals: 1 student, [0-9]* sessions, 8 attempts, .* correct' <<<"$out" ||
  fail "the report with the bank: '$(grep '^Totals' <<<"$out")'"

# Large objects, the one other store a student's role can write: alice
# makes one through the socket until a superuser runs the README's block;
# then each function that makes one refuses her.
as_alice() {
  (cd "$dir/alice" && env -u PGHOST -u PGUSER HOME="$dir/alice" \
    "$pg_bin/psql" -X -A -t -v ON_ERROR_STOP=1 "postgresql://alice@/quorvel?host=$pg_dir" -c "$1")
}
out=$(as_alice "SELECT lo_create(0) > 0" 2>&1)
[ "$out" = t ] || fail "alice could not make a large object before the block: '$out'"
out=$(as postgres "$dir/postgres" bash -e -c "$(recipe 'large objects')" 2>&1) ||
  fail "closing large objects as the superuser: $out"
while IFS=';' read -r call function; do
  out=$(as_alice "SELECT $call" 2>&1) && fail "alice's $call was let through after the block: '$out'"
  grep -qF "permission denied for function $function" <<<"$out" ||
    fail "alice's $call after the block: '$out', not a refusal of $function"
done <<CALLS
lo_create(0);lo_create
lo_creat(-1);lo_creat
lo_from_bytea(0, 'x');lo_from_bytea
CALLS

[ "$failures" -eq 0 ] && echo "the administrator's recipe works as written"
exit $((failures > 0))
