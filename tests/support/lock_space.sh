# The program's one-instance lock, in a space of the test's own.
#
# The program runs once per machine: JUCE keeps its lock as the file juceAppLock_Tavrin8 under
# /var/tmp (under /tmp where /var/tmp is missing), held by the running copy, and a second start
# ends at once. A program test beside a copy the user keeps open would therefore see its own
# program end. So a test runs in a mount namespace of its own with an empty tmpfs over /var/tmp:
# its programs lock there, and neither copy sees the other. Only /var/tmp is covered; /tmp and
# /dev/shm stay shared, where the JACK servers' name pool and files must be seen by every run.
#
# Usage: `. lock_space.sh`, then `enter_lock_space <script> <arguments...>`: it runs the script
# again in such a namespace (exec, with TV8_LOCK_SPACE=1 exported) and returns only where none can
# be made, with the reason in lock_space_failure; inside one it returns at once.
# TV8_NO_LOCK_SPACE=1 refuses the namespace, to try the way without one.
# `lock_holder` prints the copy that holds the program's lock in the current space, or fails.
# lock_space_failure is exported, so that the script's later stages can still say why.

enter_lock_space() { # enter_lock_space <script> <arguments...>
  [ -n "${TV8_LOCK_SPACE:-}" ] && return 0
  if [ -n "${TV8_NO_LOCK_SPACE:-}" ]; then
    export lock_space_failure="TV8_NO_LOCK_SPACE is set"
    return 1
  fi
  if [ ! -d /var/tmp ]; then
    export lock_space_failure="/var/tmp is missing, so the lock lies in /tmp, which the tests share"
    return 1
  fi
  local mount='mount -t tmpfs -o size=1m,mode=1777 tv8-locks /var/tmp' error
  # As root a mount namespace alone; each way is tried first, since exec leaves no way back.
  if error=$(unshare --mount sh -c "$mount" 2>&1); then
    export TV8_LOCK_SPACE=1
    exec unshare --mount sh -c "$mount"' && exec "$@"' sh "$@"
  fi
  # Otherwise, where the system allows user namespaces, as root of one to mount (mount(8) wants
  # root), then back to the user's own ids in one inside it, for the JACK server's names and
  # files.
  local back="unshare --map-user=$(id -u) --map-group=$(id -g)"
  if error=$(unshare --map-root-user --mount sh -c "$mount && $back true" 2>&1); then
    export TV8_LOCK_SPACE=1
    exec unshare --map-root-user --mount sh -c "$mount && exec $back"' "$@"' sh "$@"
  fi
  export lock_space_failure="unshare: ${error:-failed}"
  return 1
}

# "process <id>: <command line>" of the copy that holds the program's lock here (process 0 when
# it runs in another PID namespace); fails when no copy holds it.
lock_holder() {
  local folder=/var/tmp pid
  [ -d "$folder" ] || folder=/tmp
  [ -e "$folder/juceAppLock_Tavrin8" ] || return 1
  # JUCE locks with fcntl record locks, which flock(1) does not see; F_GETLK names the holder.
  pid=$(python3 - "$folder/juceAppLock_Tavrin8" <<'EOF'
import fcntl, os, struct, sys
layout = 'hhqqi4x'  # struct flock on x86-64: type, whence, start, len, pid
try:
    fd = os.open(sys.argv[1], os.O_RDONLY)
    kind, _, _, _, pid = struct.unpack(layout, fcntl.fcntl(fd, fcntl.F_GETLK, struct.pack(layout, fcntl.F_WRLCK, 0, 0, 0, 0)))
except OSError:
    sys.exit(1)
if kind == fcntl.F_UNLCK:
    sys.exit(1)
print(pid)
EOF
  ) || return 1
  echo "process $pid: $(ps -o args= -p "$pid" 2>/dev/null || echo "outside this PID namespace")"
}
