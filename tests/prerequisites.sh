#!/usr/bin/env bash
# pkg/prerequisites on lists of its own: it touches nothing when every
# package is installed, and without root or sudo it installs nothing and
# prints the one apt-get line that would. Its PATH has no sudo and no
# apt-get, and the case without root runs as "nobody" when the test runs as
# root, so that nothing here can install anything.
# Usage: prerequisites.sh path/to/pkg/prerequisites
set -u
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
mkdir "$dir/pkg" "$dir/bin"
cp "$1" "$dir/pkg/prerequisites"
for tool in bash env dirname sed tr grep cut id dpkg-query; do
  ln -s "$(command -v "$tool")" "$dir/bin/$tool"
done
cat > "$dir/pkg/debian-packages" <<'LIST'
# Installed on every Debian system, and one that is on none.
base: bash coreutils dpkg
more: @base grep quorvel-no-such-package bash
LIST
run() { env -i PATH="$dir/bin" bash "$dir/pkg/prerequisites" "$@"; }
unprivileged() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- env -i PATH="$dir/bin" bash "$dir/pkg/prerequisites" "$@"
  else
    run "$@"
  fi
}

out=$(run base 2>&1)
status=$?
[ "$status" -eq 0 ] && [ -z "$out" ] || fail "everything installed: status $status, '$out'"

out=$(unprivileged more 2>&1 >/dev/null)
status=$?
[ "$status" -eq 1 ] || fail "without root: status $status"
[ "$out" = "prerequisites: missing quorvel-no-such-package; with neither root nor passwordless sudo here, run as root:
apt-get install -y --no-install-recommends quorvel-no-such-package" ] || fail "without root: '$out'"

for args in "" "nothing" "base nothing"; do
  # shellcheck disable=SC2086
  out=$(run $args 2>&1)
  status=$?
  [ "$status" -eq 2 ] || fail "'$args': status $status"
  case $args in
    "") [ "$out" = "prerequisites: usage: pkg/prerequisites USE..., where a use is one of: base more" ] ;;
    *) [ "$out" = "prerequisites: no use named 'nothing' in $dir/pkg/debian-packages" ] ;;
  esac || fail "'$args': '$out'"
done

[ "$failures" -eq 0 ] && echo "pkg/prerequisites installs nothing that is there, and says what it cannot install"
exit $((failures > 0))
