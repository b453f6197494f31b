#!/usr/bin/env bash
# The program tests' JACK server start (jack_server.sh) on a machine whose registry of server
# names is full: of servers that older runs left behind when they were killed, of a killed
# server of the pool, of other programs' running servers; and with a pool name held by another
# run. It runs in a mount namespace of its own with a private /dev/shm and /tmp, so that the
# registry it fills is not the machine's.
# Usage: jack_server_test.sh. Exit 77: jackd or a private mount namespace is not available.
set -uo pipefail

if [ -z "${TV8_JACK_TEST_INNER:-}" ]; then
  for t in jackd jack_lsp flock unshare; do
    command -v "$t" >/dev/null || { echo "skipped: $t is not installed (scripts/install-deps.sh)"; exit 77; }
  done
  unshare --mount --map-root-user true 2>/dev/null ||
    { echo "skipped: no private mount namespace here (unshare --mount --map-root-user)"; exit 77; }
  export TV8_JACK_TEST_INNER=1
  # The scripts run from a copy in the private /dev/shm: the private /tmp would hide a checkout
  # that lies under /tmp.
  exec unshare --mount --map-root-user bash -c 'mount -t tmpfs tmpfs /dev/shm && mkdir /dev/shm/.scripts &&
    cp "$0"/jack_server.sh "$0"/jack_server_test.sh /dev/shm/.scripts/ && mount -t tmpfs tmpfs /tmp &&
    exec bash /dev/shm/.scripts/jack_server_test.sh' "$(dirname "$(readlink -f "$0")")"
fi

. "$(dirname "$(readlink -f "$0")")/jack_server.sh"
failures=0
check() { # check <description> <command...>
  local what=$1; shift
  if "$@"; then echo "ok:   $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
others=()
cleanup() {
  stop_jack_server
  for p in "${others[@]}"; do kill -TERM "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
}
trap cleanup EXIT

# A server under the given name, left running (its id in others) or killed the hard way, which
# leaves its registry entry and its files behind.
server() { # server <name> running|killed
  JACK_DEFAULT_SERVER=$1 jackd -d dummy -r 48000 -p 128 >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 100); do jack_answers "$1" && break; sleep 0.1; done
  if [ "$2" = killed ]; then kill -KILL "$pid"; wait "$pid" 2>/dev/null; else others+=("$pid"); fi
}
stop_others() {
  for p in "${others[@]}"; do kill -TERM "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  others=()
}
leftovers() { ls /dev/shm | grep -c "$1" || true; }
# One case: after the set-up, start_jack_server must (not) start a server; on success it is
# ours, it answers under the pool name expected, and it ends cleanly.
expect_start() { # expect_start <case> <pool name, or "none">
  local log=/tmp/jackd.log
  if start_jack_server "$log"; then
    check "$1: a server starts, named $2 (got $JACK_DEFAULT_SERVER)" test "$JACK_DEFAULT_SERVER" = "$2"
    check "$1: it is ours and answers" bash -c "kill -0 $jack_pid && JACK_DEFAULT_SERVER=$JACK_DEFAULT_SERVER jack_lsp >/dev/null 2>&1"
    local name=$JACK_DEFAULT_SERVER
    stop_jack_server
    check "$1: stopped, it leaves no files" test "$(leftovers "_${name}_")" = 0
  else
    check "$1: no server starts (${jack_failure})" test "$2" = none
  fi
}

# Eight servers of the older per-run names, all killed: the registry is full of the dead.
for n in 101 102 103 104 105 106 107; do server "tv8test-$n" killed; done
server tv8selftest-108 killed
check "the set-up leaves eight dead servers' files" test "$(leftovers '_system$')" = 8
expect_start "a registry full of older runs' killed servers" tv8jack-0
check "their entries and files are reclaimed" test "$(leftovers 'tv8test-\|tv8selftest-')" = 0

# A server of an older run's name that is alive but does not answer now (stopped here): its
# entry and files are left alone, and it answers again once it goes on.
server tv8test-201 running
kill -STOP "${others[0]}"
expect_start "an older run's server that does not answer" tv8jack-0
kill -CONT "${others[0]}"
check "that server keeps its files and answers again" bash -c \
  "[ -e /dev/shm/jack_sem.$(id -u)_tv8test-201_system ] && JACK_DEFAULT_SERVER=tv8test-201 timeout 10 jack_lsp >/dev/null 2>&1"
stop_others

# The first name held by another run: its lock taken on a descriptor of its own.
exec {held}>>/tmp/tv8jack-0-0.lock
flock -n "$held"
expect_start "the first pool name held by another run" tv8jack-1
exec {held}>&-

# Seven other programs' servers running and a killed server of the pool: its name is taken
# again, which frees its entry.
server tv8jack-0 killed
for n in 1 2 3 4 5 6 7; do server "other-$n" running; done
expect_start "seven running servers and a killed one of the pool" tv8jack-0

# An eighth: no room at all, and the reason says so.
server other-8 running
expect_start "eight running servers of other programs" none
check "the reason names the full registry ($jack_failure)" grep -q "Too many servers" <<<"$jack_failure"
check "no server of ours is left running" test -z "$jack_pid"
stop_others

exit "$failures"
