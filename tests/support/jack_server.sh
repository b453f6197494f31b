# A dummy JACK server of the test's own, for the program tests and the self-test run, started so
# that a busy, shared machine does not stop it.
#
# JACK keeps one registry of server names per machine, with room for eight. A server that ends
# cleanly leaves it; one that is killed keeps its entry, and its /dev/shm files, until a server
# of the same name starts again. Names of their own for every run (the test's process id) filled
# the registry that way. So the tests take their names from a small pool, tv8jack-0 to
# tv8jack-7, each held under a lock while its server runs: a name is tried only when no other
# test holds it, and a killed server's name is simply taken again, which reclaims its entry.
# Entries that earlier runs left under names of their own (tv8test-<n>, tv8selftest-<n>) are
# reclaimed once per start: a server started on the name and stopped cleanly removes them.
#
# Usage: `. jack_server.sh`, then `start_jack_server <log file>`: it exports
# JACK_DEFAULT_SERVER and sets jack_pid, or returns 1 with the reason in jack_failure.
# stop_jack_server ends it (also when it did not come up).

jack_pid=
jack_lock=
jack_name=
jack_up=
jack_failure=

# True when a server answers under the given name; never starts one.
jack_answers() { # jack_answers <name>
  JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER=$1 timeout -k 1 3 jack_lsp >/dev/null 2>&1
}

# Removes the /dev/shm files left under the name (a client's semaphores outlive a server that
# was killed under them). Only once a server of ours ran under the name and has ended: a name
# on which ours did not come up may belong to a server that runs.
remove_jack_files() { # remove_jack_files <name>
  rm -f /dev/shm/jack_sem."$(id -u)"_"$1"_* /dev/shm/jack_"$1"_*
}

# Starts jackd on the name in the background (jack_pid) and waits until it answers, it ends, or
# the seconds pass.
jack_try() { # jack_try <name> <log file> <seconds>
  jack_name=$1
  jack_up=
  JACK_DEFAULT_SERVER=$1 jackd -d dummy -r 48000 -p 128 >"$2" 2>&1 &
  jack_pid=$!
  local until=$(($(date +%s) + $3))
  while kill -0 "$jack_pid" 2>/dev/null && [ "$(date +%s)" -lt "$until" ]; do
    # Ours, not one that another run started on the name meanwhile: ours would then have ended.
    jack_answers "$1" && kill -0 "$jack_pid" 2>/dev/null && jack_up=1 && return 0
    sleep 0.1
  done
  return 1
}

# Frees the registry entries and /dev/shm files of servers of the older per-run names that no
# longer run. Such a name was never used twice, so nothing else starts a server on it now.
reclaim_jack_leftovers() {
  local uid f name
  uid=$(id -u)
  for f in /dev/shm/jack_sem."${uid}"_tv8test-*_system /dev/shm/jack_sem."${uid}"_tv8selftest-*_system; do
    [ -e "$f" ] || continue
    name=${f#/dev/shm/jack_sem."${uid}"_}
    name=${name%_system}
    jack_answers "$name" && continue
    jack_try "$name" /dev/null 10
    stop_jack_server
  done
}

start_jack_server() { # start_jack_server <log file>
  local log=$1 n name give_up
  jack_failure=
  reclaim_jack_leftovers
  # A loaded machine can take many seconds to start one; all of it within a minute.
  give_up=$(($(date +%s) + 60))
  for n in 0 1 2 3 4 5 6 7; do
    [ "$(date +%s)" -lt "$give_up" ] || break
    name=tv8jack-$n
    exec {jack_lock}>>"/tmp/tv8jack-$(id -u)-$n.lock" || continue
    # Held by another test (or by its server, which keeps the lock open while it runs).
    if ! flock -n "$jack_lock" || jack_answers "$name"; then
      exec {jack_lock}>&-
      jack_lock=
      continue
    fi
    if jack_try "$name" "$log" 20; then
      export JACK_DEFAULT_SERVER=$name
      return 0
    fi
    jack_failure="$name: $(grep -v -e '^jackdmp' -e '^Copyright' -e 'comes with ABSOLUTELY' \
      -e 'free software' -e 'under certain conditions' -e '^$' "$log" | head -3 | tr '\n' ' ')"
    [ -n "$jack_failure" ] || jack_failure="$name: jackd did not answer within 20 s"
    stop_jack_server
  done
  [ -n "$jack_failure" ] || jack_failure="every name of the pool is in use by other runs"
  return 1
}

stop_jack_server() {
  [ -n "$jack_pid" ] && kill -TERM "$jack_pid" 2>/dev/null
  [ -n "$jack_pid" ] && wait "$jack_pid" 2>/dev/null
  jack_pid=
  [ -n "$jack_up" ] && remove_jack_files "$jack_name"
  jack_name=
  jack_up=
  [ -n "$jack_lock" ] && exec {jack_lock}>&-
  jack_lock=
}
