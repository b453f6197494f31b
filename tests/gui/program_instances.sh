#!/usr/bin/env bash
# One copy of the program at a time, and program tests beside an open copy. In the test's own
# lock space a first copy opens; a second start beside it ends within seconds, saying on its
# output that a copy already runs, and the first keeps its one window. With the first copy still
# open, as a user's copy would be, this script runs again as a program test of its own
# ("--beside"): in a lock space of its own its program opens a window; refused a lock space
# (TV8_NO_LOCK_SPACE=1), it is skipped within seconds, naming the open copy.
# Usage: program_instances.sh <Tavrin8 executable>. Exit 77: tools missing.
set -uo pipefail
exe=$1
mode=${2:-}
here=$(dirname "$(readlink -f "$0")")
. "$here/program_lib.sh"

if [ "$mode" = --beside ]; then
  open_program "$dir/app.log"
  check "beside the open copy, the test's program opens its window" test -n "$window"
  check "... and is not told that a copy already runs" bash -c "! grep -q 'already running' '$dir/app.log'"
  interrupt
  finish
fi

# Waits up to the seconds for the process to end; code = its exit code, or empty.
wait_end() { # wait_end <process id> <seconds>
  code=
  for _ in $(seq $(($2 * 10))); do
    if ! kill -0 "$1" 2>/dev/null; then wait "$1"; code=$?; return 0; fi
    sleep 0.1
  done
  return 1
}
windows() { xdotool search --name '^Tavrin 8( - |$)' 2>/dev/null | wc -l; }

open_program "$dir/app.log"
check "the first copy opens its window" test -n "$window" || finish
first=$app_pid

# A start takes about a second before it finds the lock; a loaded machine may take many more.
"$exe" --storage "$dir/second.json" >"$dir/second.log" 2>&1 &
second=$!
check "a second start ends within 60 s" wait_end "$second" 60 || kill -KILL "$second" 2>/dev/null
check "... with exit code 0 (got ${code:-none})" test "${code:-}" = 0
said=$(tr '\n' ' ' <"$dir/second.log" | grep -o 'Tavrin 8 is already running[^.]*\.' | head -1)
check "... saying that a copy already runs (said: \"${said:-$(head -c 300 "$dir/second.log")}\")" test -n "$said"
check "... while the first copy still runs" kill -0 "$first"
check "... with its one window (windows: $(windows))" test "$(windows)" = 1

# The nested runs start from scratch: an X server, a lock space and a folder of their own.
beside() { env -u TV8_PROGRAM_TEST_INNER -u TV8_LOCK_SPACE -u lock_space_failure "$@" timeout -k 5 150 "$0" "$exe" --beside; }
t0=$(date +%s)
out=$(beside 2>&1)
rc=$?
sed 's/^/  beside: /' <<<"$out"
check "a program test beside the open copy passes (exit ${rc}, $(($(date +%s) - t0)) s)" test "$rc" = 0

t0=$(date +%s)
out=$(beside TV8_NO_LOCK_SPACE=1 2>&1)
rc=$?
took=$(($(date +%s) - t0))
sed 's/^/  without a lock space: /' <<<"$out"
check "without a lock space of its own it is skipped (exit ${rc}, 77 wanted)" test "$rc" = 77
check "... within 15 s (took $took s)" test "$took" -le 15
check "... naming the open copy, process $first" grep -q "skipped: another copy of the program runs (process $first: " <<<"$out"

interrupt
check "the first copy ends on SIGINT (code $code)" test "$code" = 0
finish
