#!/usr/bin/env bash
# What the program costs at rest and playing the default beat, per thread, read from /proc:
# it starts the program the way the program tests do (its own X server, its own dummy JACK
# server at 48000 Hz / 128 frames, a fresh store), waits for the first paint, then measures
# `seconds` in each phase that TV8_MEASURE_PHASES names, in the order named (default "stop play"):
#   stop  stopped, the window shown;
#   play  the default beat playing (Space);
#   pad   the PAD slot's plate clicked, six notes on the computer keyboard with the transport
#         stopped, measured once they have rung out; then the device thread's system calls.
# Each phase puts the transport in its own state first (and says so when it has to stop it), and
# a phase after `pad` says in its label that the pad's voices run on. For each phase it prints
# the program's CPU as a share of one core for every thread name (with how often those threads
# were woken: their voluntary context switches) and in all, beside jackd's and the X server's,
# the overruns the timing monitor counted, and the scheduling of every real-time thread; a chain
# thread above the device thread is reported as FAIL (exit 1).
# Usage: tools/measure_cpu.sh [program] [seconds]   (build/src/gui/Tavrin8, 20)
# TV8_CHAIN_THREADS=n caps the program's chain threads. Take /tmp/tv8-program.lock around it on
# a shared machine.
exe=$(realpath "${1:-build/src/gui/Tavrin8}")
seconds=${2:-20}
# Checked before anything starts: a misspelt phase would otherwise be measured as nothing.
phases=${TV8_MEASURE_PHASES:-stop play}
for phase in $phases; do
  case $phase in stop | play | pad) ;; *)
    echo "unknown phase '$phase' in TV8_MEASURE_PHASES: the phases are stop, play and pad"
    exit 2
    ;;
  esac
done
. "$(dirname "$(realpath "$0")")/../tests/gui/program_lib.sh"

start_jack
launched=$(date +%s%N)
open_program "$dir/app.log"
[ -n "$window" ] || { echo "no window"; cat "$dir/app.log"; exit 1; }
echo "window mapped $(( ($(date +%s%N) - launched) / 1000000 )) ms after launch (load $(cut -d' ' -f1 /proc/loadavg))"
sleep 4 # start-up work that follows the first paint settles
grep -a "start-up" "$dir/timing.log" 2>/dev/null
window_geometry
echo "window ${width:-?} x ${height:-?} on a screen of $(xwininfo -root 2>/dev/null | sed -n 's/^ *Width: //p') x $(xwininfo -root 2>/dev/null | sed -n 's/^ *Height: //p')"

xvfb_pid=$(pgrep -f "Xvfb :${DISPLAY#:}( |$)" | head -1)
status=0
measure() { # measure <phase name>
  python3 - "$1" "$seconds" "$app_pid" "$jack_pid" "${xvfb_pid:-0}" "$dir/timing.log" <<'EOF' || status=1
import os, sys, time
phase, seconds, app, jack, xvfb, log = sys.argv[1], float(sys.argv[2]), *map(int, sys.argv[3:6]), sys.argv[6]
tick = os.sysconf("SC_CLK_TCK")

def stat_fields(path):
    with open(path) as f:
        text = f.read()
    name = text[text.index("(") + 1:text.rindex(")")]
    return name, text[text.rindex(")") + 2:].split()

def threads(pid):
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            name, f = stat_fields(f"/proc/{pid}/task/{tid}/stat")
        except (OSError, ValueError):
            continue
        # utime, stime, then rt_priority and policy (fields 14, 15, 40 and 41 of stat)
        out[int(tid)] = (name, int(f[11]) + int(f[12]), int(f[37]), int(f[38]), wakes(pid, tid))
    return out

def wakes(pid, tid):
    """How often the thread went to sleep and was woken: its voluntary context switches."""
    try:
        with open(f"/proc/{pid}/task/{tid}/status") as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0

def process_ticks(pid):
    if pid <= 0:
        return 0
    try:
        _, f = stat_fields(f"/proc/{pid}/stat")
        return int(f[11]) + int(f[12])
    except OSError:
        return 0

def overruns():
    try:
        with open(log, errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        return 0, 0
    total = 0
    for line in lines:
        if "overruns " in line:
            total += int(line.split("overruns ")[1].split()[0].rstrip(","))
    return total, len(lines)

before, jack0, x0, (over0, _) = threads(app), process_ticks(jack), process_ticks(xvfb), overruns()
t0 = time.monotonic()
time.sleep(seconds)
after, jack1, x1, (over1, lines) = threads(app), process_ticks(jack), process_ticks(xvfb), overruns()
wall = time.monotonic() - t0

def share(ticks):
    return 100.0 * ticks / tick / wall

by_name = {}
for tid, (name, ticks, _, pol, woke) in after.items():
    used = ticks - (before[tid][1] if tid in before else 0)
    woken = woke - (before[tid][4] if tid in before else 0)
    # The message thread and JACK's callback thread carry the program's own name.
    if tid == app:
        name += " message thread"
    elif pol in (1, 2) and name != "Tavrin chains":
        name += " device thread"
    n, t, w = by_name.get(name, (0, 0, 0))
    by_name[name] = (n + 1, t + used, w + woken)
total = sum(t for _, t, _ in by_name.values())
print(f"== {phase}, {wall:.1f} s, load {os.getloadavg()[0]:.1f}")
print(f"   program {share(total):6.2f} % of one core   (jackd {share(jack1 - jack0):.2f} %, X server {share(x1 - x0):.2f} %)")
for name, (n, t, w) in sorted(by_name.items(), key=lambda kv: -kv[1][1]):
    print(f"   {share(t):6.2f} %  {name} ({n} thread{'s' if n > 1 else ''}, {w / wall:.0f} wake-ups a second)")
print(f"   overruns counted by the timing monitor: {over1 - over0}")

policies = {0: "OTHER", 1: "FIFO", 2: "RR", 3: "BATCH", 5: "IDLE"}
rt = [(name, prio, pol) for name, _, prio, pol, _ in after.values() if pol in (1, 2)]
for name, prio, pol in sorted(rt):
    print(f"   real-time: {name} {policies[pol]} {prio}")
chains = [prio for name, prio, pol in rt if name == "Tavrin chains"]
device = [prio for name, prio, pol in rt if name != "Tavrin chains"]
if chains and (not device or max(chains) > max(device)):
    print("FAIL: a chain thread runs above the device thread")
    sys.exit(1)
if chains:
    print(f"   chain threads at {max(chains)}, device thread at {max(device)}: ok")
EOF
}

echo "phases, in this order: $phases"

playing=0   # whether this script has the transport running
pad_played=0
space() {
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus "$window"
  xdotool key space
}
# Stops the transport when a phase before left it playing; the drums' tails and the echo ring
# out before the next phase measures.
stop_transport() {
  [ "$playing" = 1 ] || return 0
  echo "   (the transport was playing: Space stops it, then 10 s for the tails)"
  space
  playing=0
  sleep 10
}
resting_pad() { [ "$pad_played" = 1 ] && echo ", the pad's voices running on"; }

for phase in $phases; do
  case $phase in
  stop)
    stop_transport
    measure "stopped, window shown$(resting_pad)"
    ;;
  play)
    if [ "$playing" = 0 ]; then
      space
      playing=1
      sleep 2
      grep -q PLAY "$dir/timing.log" 2>/dev/null || echo "note: no PLAY line in timing.log yet"
    fi
    measure "playing the default beat$(resting_pad)"
    ;;
  pad)
    stop_transport
    # The PAD slot's plate in the top bar, then six notes on the computer keyboard with the
    # transport stopped: "brown" voices that have played keep running while nothing sounds.
    window_geometry
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus "$window"
    xdotool mousemove $((wx + 610)) $((wy + 78)) click 1
    sleep 1
    for k in z x c v b n; do xdotool keydown $k; sleep 0.4; xdotool keyup $k; sleep 0.2; done
    pad_played=1
    sleep 6 # the release tails end
    measure "after six PAD notes, stopped"
    # System calls of the device thread over 5 s (strace, where installed and allowed).
    device=$(for t in /proc/$app_pid/task/*; do
      f=$(sed 's/.*) //' "$t/stat"); set -- $f
      [ "${39}" = 1 ] || [ "${39}" = 2 ] || continue
      grep -q "^Tavrin chains" "$t/comm" || { basename "$t"; break; }
    done)
    if [ -n "$device" ] && command -v strace >/dev/null; then
      echo "   system calls of the device thread ($device) in 5 s:"
      timeout -s INT 5 strace -qq -c -p "$device" 2>&1 | sed 's/^/   /'
    fi
    ;;
  esac
done
interrupt
exit $status
