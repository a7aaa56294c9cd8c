# Another program's exclusive lock on an SQLite file, for the tests, sourced
# by them: an sqlite3 shell fed through a fifo holds BEGIN EXCLUSIVE until
# lock_let_go. Nothing here relies on a process being quick: lock_take
# returns once the shell has the lock, however long that takes, and
# lock_let_go waits for the shell to end.

# lock_take FILE: takes the lock, in the current folder's files locker and
# locked; sets lock_taken_at to the second it was taken.
lock_take() {
  rm -f locker locked && mkfifo locker
  sqlite3 "$1" < locker > locker.out 2>&1 &
  lock_pid=$!
  exec 4>locker
  # The shell waits for any lock of its own first, then says it holds it.
  printf '.timeout 600000\nBEGIN EXCLUSIVE;\n.shell touch locked\n' >&4
  while [ ! -e locked ]; do sleep 0.1; done
  lock_taken_at=$(date +%s)
}

# lock_wait_for FILE SECONDS: waits until FILE is not empty, then until
# SECONDS have passed since the lock was taken.
lock_wait_for() {
  while [ ! -s "$1" ]; do sleep 0.1; done
  while [ "$(date +%s)" -lt $((lock_taken_at + $2)) ]; do sleep 0.5; done
}

# Lets the lock go and waits for the shell to end; false when the shell
# said anything.
lock_let_go() {
  printf 'COMMIT;\n' >&4
  exec 4>&-
  wait "$lock_pid"
  [ ! -s locker.out ]
}
