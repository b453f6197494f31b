#!/usr/bin/env bash
# The program played from outside, and its overruns set against the machine's steal time.
# It starts the program the way tools/measure_cpu.sh does (its own X server, its own dummy JACK
# server at 48000 Hz / 128 frames, a fresh store), gives it the pad input (the PAD plate, six
# notes on the computer keyboard with the transport stopped, the releases let ring out), then
# plays it for `seconds` at random from a fixed seed with xdotool: the transport started with
# Space (and now and then stopped and started again), notes and chords on the computer keyboard,
# clicks on the slot plates, the sound list, the first sets and ARP / MELODY / CHORD, drags of
# the slot volumes, the master and tempo knobs and the three pads of the sound section. The same
# seed gives the same actions in the same order, at times that drift by a few tenths of a second
# in two minutes (the xdotool calls take what the machine gives them).
#
# Meanwhile it samples, every quarter second, /proc/stat (the steal time of the machine and of
# each processor), the processor the device thread last ran on, and the JACK server's xruns (the
# cycles in which the program's client had not finished). At the end it reads the timing
# monitor's lines ("timing.log" beside the store: per second the callbacks over 80 % of the
# 2.67 ms budget, the program's overruns, and the worst callback) and prints the seconds with
# overruns, the overruns, the worst callback, the xruns, and how many of the overrun and xrun
# seconds had steal time, on the machine and on the device thread's processor, in two seconds
# around them (the monitor's second does not start on the clock's), beside the same count for
# every second of the run: steal that comes with the overruns more often than with the run's
# seconds at large points to the machine; overruns without it point to the program. The overrun
# seconds with the most overruns are listed with the actions begun in the seconds before them.
# Usage: tools/drive_program.sh [program] [seconds]   (build/src/gui/Tavrin8, 60)
# TV8_DRIVE_SEED picks the seed (221); TV8_DRIVE_STEAL_MS the machine's steal, in ms over the two
# seconds summed over all processors, that counts as the machine's (10, one tick);
# TV8_DRIVE_LIST lists that many overrun seconds (10); TV8_DRIVE_KEEP=<folder> keeps the logs, the
# samples, the perf data and a screenshot of the end there; TV8_CHAIN_THREADS=n caps the chain
# threads.
# TV8_DRIVE_PERF=1 also records the device thread with perf (its switches and wake-ups, and where
# it is 4,000 times a second of its processor time) and sorts each callback that took more than
# 80 % of the budget, woken to asleep: preempted, waiting for another thread, stopped in place
# (the same instruction sampled for 1 ms or more: the host took the processor away, unless the
# instruction is in a loop that waits, which the listing names) or moving; beside it how late
# JACK's wake-ups ran and what held the processor meanwhile.
# Take /tmp/tv8-program.lock around it on a shared machine.
exe=$(realpath "${1:-build/src/gui/Tavrin8}")
seconds=${2:-60}
seed=${TV8_DRIVE_SEED:-221}
. "$(dirname "$(realpath "$0")")/../tests/gui/program_lib.sh"

start_jack
open_program "$dir/app.log"
[ -n "$window" ] || { echo "no window"; cat "$dir/app.log"; exit 1; }
sleep 1 # the second fit runs once the window is on screen
window_geometry
until_pixel 8 300 3E3E3E || echo "note: no first paint seen"
sleep 4 # start-up work that follows the first paint settles

# The device thread: the program's real-time thread that is not a chain thread.
device=
for t in /proc/$app_pid/task/*; do
  f=$(sed 's/.*) //' "$t/stat"); set -- $f
  [ "${39}" = 1 ] || [ "${39}" = 2 ] || continue
  grep -q "^Tavrin chains" "$t/comm" || { device=$(basename "$t"); break; }
done
if [ -n "$device" ]; then
  sched=$(chrt -p "$device" 2>/dev/null)
  echo "device thread $device: $(sed -n 's/.*policy: *//p' <<<"$sched" | head -1)," \
    "priority $(sed -n 's/.*priority: *//p' <<<"$sched"), chain threads ${TV8_CHAIN_THREADS:-as many as it takes}"
else
  echo "note: no real-time device thread found; its processor is not followed"
fi

python3 - "$dir/steal.tsv" "${device:-0}" "$dir/jackd.log" <<'EOF' &
import os, sys, time
out, device, jack_log = sys.argv[1], int(sys.argv[2]), sys.argv[3]
# Each line: wall time, the JACK server's xruns so far (cycles the program's client had not
# finished), then steal ticks of the machine and of each processor, then the device thread's
# processor (-1 when unknown).
xruns, seen = 0, 0
with open(out, "w", buffering=1) as f:
    while True:
        with open("/proc/stat") as s:
            rows = [l.split() for l in s if l.startswith("cpu")]
        steal = [int(r[8]) for r in rows]
        cpu = -1
        if device:
            try:
                with open(f"/proc/{device}/stat") as s:
                    text = s.read()
                cpu = int(text[text.rindex(")") + 2:].split()[36])
            except (OSError, ValueError, IndexError):
                pass
        try:
            with open(jack_log, "rb") as j:
                j.seek(seen)
                text = j.read()
            text = text[:text.rfind(b"\n") + 1] # whole lines only
            seen += len(text)
            xruns += text.count(b"JackEngine::XRun")
        except OSError:
            pass
        f.write(" ".join([f"{time.time():.3f}", str(xruns), *map(str, steal), str(cpu)]) + "\n")
        time.sleep(0.25)
EOF
sampler=$!
trap 'kill "$sampler" 2>/dev/null; cleanup' EXIT
perf_pids=
if [ -n "${TV8_DRIVE_PERF:-}" ] && [ -n "$device" ] && command -v perf >/dev/null; then
  # The device thread's switches and wake-ups, and where it is, on the monotonic clock.
  perf record -q -k mono -e sched:sched_switch --filter "prev_pid == $device || next_pid == $device" \
    -e sched:sched_waking --filter "pid == $device" -a -o "$dir/sched.data" >/dev/null 2>&1 &
  perf_pids=$!
  perf record -q -k mono -F 4000 -t "$device" -o "$dir/cpu.data" >/dev/null 2>&1 &
  perf_pids="$perf_pids $!"
fi
load0=$(cut -d' ' -f1-3 /proc/loadavg)
began=$(date +%s.%N)

# The pad input, as measure_cpu.sh's pad phase.
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus "$window"
xdotool mousemove $((wx + 610)) $((wy + 78)) click 1
sleep 1
for k in z x c v b n; do xdotool keydown $k; sleep 0.4; xdotool keyup $k; sleep 0.2; done
sleep 6 # the release tails end
pad_done=$(date +%s.%N)

python3 - "$seed" "$seconds" "$wx" "$wy" "$dir/actions.log" <<'EOF'
import random, subprocess, sys, time
seed, seconds, wx, wy, log = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
rng = random.Random(seed)

def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=False)

def at(x, y):
    return ["mousemove", wx + x, wy + y]

# Window coordinates of the 1280 x 800 screen's layout.
plates = [223, 337, 450, 563, 676]        # slot plates, y 78
volume_thumbs = [249, 360, 474, 587, 694]  # slot volumes, y 108 (thumbs at the default level)
pads = [(555, 183), (555, 289), (717, 289)]  # tone, motion, shape: top left, 148 x 82
keys = ["z", "s", "x", "d", "c", "v", "g", "b", "h", "n", "j", "m", "comma", "q", "2", "w", "3",
        "e", "r", "5", "t", "6", "y", "7", "u", "i"]

def notes(count):
    chosen = rng.sample(keys, count)
    xdo("keydown", *chosen)
    time.sleep(rng.uniform(0.1, 0.8) if count == 1 else rng.uniform(0.3, 1.5))
    xdo("keyup", *chosen)

def drag(x, y, dx, dy):
    xdo(*at(x, y), "mousedown", 1, "sleep", 0.05, *at(x + dx // 2, y + dy // 2), "sleep", 0.05,
        *at(x + dx, y + dy), "sleep", 0.05, "mouseup", 1)

def rest_pointer():
    xdo(*at(8, 300)) # the dark page left of the stage: nothing hovers

def plate():
    xdo(*at(rng.choice(plates), 78), "click", 1); rest_pointer()

def volume():
    drag(rng.choice(volume_thumbs), 108, rng.randint(-20, 20), 0); rest_pointer()

def master():
    drag(811, 80, 0, rng.randint(-30, 30)); rest_pointer()

def tempo():
    drag(379, 585, 0, rng.randint(-12, 12)); rest_pointer()

def pad():
    x, y = rng.choice(pads)
    drag(x + rng.randint(10, 138), y + rng.randint(10, 72), rng.randint(-40, 40), rng.randint(-30, 30))
    rest_pointer()

def sound():
    xdo(*at(88, 211 + 22 * rng.randrange(6)), "click", 1); rest_pointer()

def set_():
    xdo(*at(209 + 37 * rng.choice([0, 0, 1]), 427), "click", 1) # the first set holds the beat; rest_pointer()

def preview():
    # ARP, MELODY and CHORD play the selected slot's sound until clicked again.
    xdo(*at(rng.choice([350, 420, 489]), 264), "click", 1); rest_pointer()

def transport():
    # Stopped for a moment and started again, so that most of the run plays.
    xdo("key", "space")
    time.sleep(rng.uniform(0.5, 2.0))
    xdo("key", "space")

def note():
    notes(1)

def chord():
    notes(rng.randint(2, 4))

def rest():
    time.sleep(rng.uniform(0.5, 2.0))

actions = [(note, 40), (chord, 15), (plate, 8), (volume, 5), (master, 3), (tempo, 3), (pad, 10),
           (sound, 6), (set_, 4), (preview, 4), (transport, 3), (rest, 3)]
funcs, weights = zip(*actions)
xdo("key", "space")
end = time.monotonic() + seconds
count = 0
with open(log, "w", buffering=1) as f: # when each action began, for the report
    while time.monotonic() < end:
        action = rng.choices(funcs, weights)[0]
        f.write(f"{time.time():.3f} {action.__name__.rstrip('_')}\n")
        action()
        count += 1
        time.sleep(rng.uniform(0.05, 0.6))
print(f"{count} actions in {seconds:.0f} s, seed {seed}")
EOF
ended=$(date +%s.%N)
shot
sleep 1.5 # the monitor's last second is written
kill "$sampler" 2>/dev/null
for p in $perf_pids; do kill -INT "$p" 2>/dev/null; done
for p in $perf_pids; do wait "$p" 2>/dev/null; done
load1=$(cut -d' ' -f1-3 /proc/loadavg)
alive=yes; kill -0 "$app_pid" 2>/dev/null || alive="no: the program ended during the run"
interrupt
[ -n "${TV8_DRIVE_KEEP:-}" ] && mkdir -p "$TV8_DRIVE_KEEP" &&
  cp "$dir"/{timing.log,app.log,jackd.log,steal.tsv,actions.log,shot.png,sched.data,cpu.data} \
    "$TV8_DRIVE_KEEP/" 2>/dev/null

python3 - "$dir/timing.log" "$dir/steal.tsv" "$began" "$pad_done" "$ended" "${TV8_DRIVE_STEAL_MS:-10}" \
  "${TV8_DRIVE_LIST:-10}" "$load0" "$load1" "$alive" "$(grep -c "JackEngine::XRun" "$dir/jackd.log")" \
  "$dir/actions.log" <<'EOF'
import bisect, os, re, sys, time
log, samples, began, pad_done, ended = sys.argv[1], sys.argv[2], *map(float, sys.argv[3:6])
threshold_ms, listed, load0, load1, alive, xruns = float(sys.argv[6]), int(sys.argv[7]), *sys.argv[8:12]
tick_ms = 1000.0 / os.sysconf("SC_CLK_TCK")

rows = []
with open(samples) as f:
    for line in f:
        p = line.split()
        if len(p) >= 4:
            rows.append((float(p[0]), [int(v) for v in p[2:-1]], int(p[-1]), int(p[1])))
times = [r[0] for r in rows]
try:
    with open(sys.argv[12]) as f:
        actions = [(float(t), name) for t, name in (line.split() for line in f)]
except (OSError, ValueError):
    actions = []

def steal(t0, t1):
    """Steal in ms from the last sample at or before t0 to the first at or after t1: the
    machine's (all processors summed) and that of the processor the device thread ran on."""
    i = max(0, bisect.bisect_right(times, t0) - 1)
    j = min(len(rows) - 1, bisect.bisect_left(times, t1))
    if j <= i:
        return 0.0, 0.0
    machine = (rows[j][1][0] - rows[i][1][0]) * tick_ms
    cpus = {rows[k][2] for k in range(i, j + 1) if rows[k][2] >= 0}
    own = max((rows[j][1][c + 1] - rows[i][1][c + 1] for c in cpus), default=0) * tick_ms
    return machine, own

# The monitor's lines carry the local clock of their writing; a line covers the second before it.
pattern = re.compile(r"^(\d\d):(\d\d):(\d\d) (PLAY|stop) .*callback max ([\d.]+) / ([\d.]+) ms, overruns (\d+)")
day = time.localtime(began)
seconds = []
with open(log, errors="replace") as f:
    for line in f:
        m = pattern.match(line)
        if not m:
            continue
        h, mi, s = map(int, m.group(1, 2, 3))
        t = time.mktime((day.tm_year, day.tm_mon, day.tm_mday, h, mi, s, 0, 0, -1))
        if t < time.mktime(day) - 43200:
            t += 86400 # past midnight
        if began <= t <= ended + 1.5:
            seconds.append((t, m.group(4), float(m.group(5)), float(m.group(6)), int(m.group(7))))

over = [s for s in seconds if s[4] > 0]
worst = max((s[2] for s in seconds), default=0.0)
budget = next((s[3] for s in seconds), 0.0)
with_steal = [(s, *steal(s[0] - 1, s[0] + 1)) for s in over]

def xruns_in(t0, t1):
    i = max(0, bisect.bisect_right(times, t0) - 1)
    j = min(len(rows) - 1, bisect.bisect_left(times, t1))
    return rows[j][3] - rows[i][3] if j > i else 0

# The JACK server's xruns by the sampler's own seconds, and the base rate of steal: every whole
# second of the run, in two-second windows around it as for the monitor's lines.
whole = range(int(began) + 1, int(ended))
all_windows = [steal(t - 1, t + 1) for t in whole]
xrun_seconds = [(t, x, *steal(t - 0.5, t + 1.5)) for t in whole if (x := xruns_in(t, t + 1)) > 0]

def coincide(entries):
    return (sum(1 for *_, m, d in entries if m >= threshold_ms), sum(1 for *_, m, d in entries if d > 0))

run = ended - began
played = [s for s in seconds if s[0] > pad_done]
print(f"== drive: {run:.0f} s ({pad_done - began:.0f} s pad input, {ended - pad_done:.0f} s playing), "
      f"load {load0} at the start, {load1} at the end; program alive to the end: {alive}")
print(f"   seconds with overruns: {len(over)} ({sum(1 for s in over if s[0] <= pad_done)} in the pad input), "
      f"overruns: {sum(s[4] for s in over)}, worst callback {worst:.2f} ms of {budget:.2f} "
      f"({len(played)} monitor lines while playing)")
print(f"   JACK xruns (the client not finished in its cycle): {xruns}, in {len(xrun_seconds)} seconds")
print(f"   machine's steal: {steal(began, ended)[0]:.0f} ms over the run, summed over "
      f"{len(rows[0][1]) - 1 if rows else 0} processors")
print(f"   seconds with the machine's steal >= {threshold_ms:g} ms / with steal on the device thread's processor:")
base = [(m, d) for m, d in all_windows]
for what, entries in (("overrun seconds", with_steal), ("xrun seconds", xrun_seconds), ("all seconds of the run", base)):
    m, d = coincide(entries)
    print(f"     {what}: {m} / {d} of {len(entries)}")
for s, m, d in sorted(with_steal, key=lambda e: -e[0][4])[:listed]:
    print(f"   {time.strftime('%H:%M:%S', time.localtime(s[0]))} {s[1]}  overruns {s[4]:3d}  worst {s[2]:6.2f} ms"
          f"  steal: machine {m:4.0f} ms, device's processor {d:3.0f} ms  actions: "
          + (" ".join(name for t, name in actions if s[0] - 2 <= t < s[0] + 1) or "-"))
EOF
[ -n "$perf_pids" ] || exit 0

python3 - "$dir" "$device" "${TV8_DRIVE_LIST:-10}" <<'EOF'
import bisect, collections, re, statistics, subprocess, sys, time
folder, tid, listed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
offset = time.time() - time.clock_gettime(time.CLOCK_MONOTONIC) # perf recorded on the monotonic clock
budget_ms = 0.8 * 128 / 48000 * 1000 # the monitor's overrun: 80 % of the 128-frame budget

def script(data, fields):
    return subprocess.run(["perf", "script", "-i", f"{folder}/{data}", "-F", fields],
                          capture_output=True, text=True).stdout

# The device thread's time on its processor from the scheduler's switches, and who woke it.
event = re.compile(r"^\s*(.+?)\s+(\d+)\s+\[(\d+)\]\s+([\d.]+):\s+(\S+):\s+(.*)$")
slices, inside, waker = [], None, None
for line in script("sched.data", "comm,tid,cpu,time,event,trace").splitlines():
    m = event.match(line)
    if not m:
        continue
    comm, _, _, t, name, trace = m.groups()
    f = dict(re.findall(r"(\w+)=(\S+)", trace))
    if name == "sched:sched_waking" and int(f.get("pid", -1)) == tid:
        waker = (float(t), comm)
    elif name == "sched:sched_switch":
        if int(f.get("next_pid", -1)) == tid:
            inside = (float(t), waker, f.get("prev_comm", "?"))
            waker = None
        elif int(f.get("prev_pid", -1)) == tid and inside:
            slices.append((inside[0], float(t), f.get("prev_state", "?"), inside[1], inside[2]))
            inside = None
if not slices:
    print("   perf: no scheduling of the device thread recorded")
    sys.exit(0)

# A callback starts when the JACK server wakes the thread after it slept; any other stretch off
# the processor inside it is a preemption (state R) or a wait for another thread.
callbacks = []
for s in slices:
    if not callbacks or (s[3] and "jack" in s[3][1] and callbacks[-1][-1][2].startswith("S")):
        callbacks.append([s])
    else:
        callbacks[-1].append(s)

sample = re.compile(r"^\s*([\d.]+):\s+([0-9a-f]+)\s*(.*)$")
samples = sorted((float(m.group(1)), m.group(2), m.group(3) or "?")
                 for m in map(sample.match, script("cpu.data", "time,ip,sym").splitlines()) if m)
stamps = [s[0] for s in samples]

spans = [(c[-1][1] - c[0][0]) * 1000 for c in callbacks]
over, kinds = [], collections.Counter()
for i, c in enumerate(callbacks):
    if spans[i] <= budget_ms:
        continue
    gaps = [(c[k][1], c[k + 1][0], c[k][2]) for k in range(len(c) - 1)]
    wakers = sorted({c[k + 1][3][1] for k in range(len(c) - 1) if not c[k][2].startswith("R") and c[k + 1][3]})
    preempted = sum(b - a for a, b, st in gaps if st.startswith("R")) * 1000
    waited = sum(b - a for a, b, st in gaps if not st.startswith("R")) * 1000
    within = samples[bisect.bisect_left(stamps, c[0][0]):bisect.bisect_right(stamps, c[-1][1])]
    # A thread that works moves from instruction to instruction; one whose processor the host
    # took away is found at the same instruction sample after sample.
    still, start, where = 0.0, None, "-"
    for k, s in enumerate(within):
        if k and s[1] == within[k - 1][1]:
            if (s[0] - start) * 1000 > still:
                still, where = (s[0] - start) * 1000, s[2]
        else:
            start = s[0]
    if preempted > max(waited, spans[i] / 2):
        kind = "preempted"
    elif waited > spans[i] / 2:
        kind = "waited for " + (", ".join(wakers) or "a thread")
    elif still >= 1.0:
        kind = "stopped in place"
    else:
        kind = "moving"
    kinds[kind] += 1
    near = [spans[j] for j in range(max(0, i - 6), min(len(spans), i + 7)) if j != i]
    top = collections.Counter(s[2] for s in within).most_common(2)
    over.append((c[0][0], spans[i], kind, still, where, statistics.median(near) if near else 0.0, len(within), top))

ordered = sorted(spans)
q = lambda p: ordered[min(len(ordered) - 1, int(p * len(ordered)))]
print(f"   perf on the device thread: {len(callbacks)} callbacks, median {q(0.5):.2f} ms, p99 {q(0.99):.2f}, "
      f"p99.9 {q(0.999):.2f}, max {ordered[-1]:.2f} (woken to asleep, JACK's own part included)")
print(f"   over {budget_ms:.2f} ms: {len(over)}: " + (", ".join(f"{n} {k}" for k, n in kinds.most_common()) or "none")
      + " (stopped in place: the same instruction sampled for 1 ms or more)")
late = sorted(((b[0] - b[3][0]) * 1000, b[4]) for b in slices if b[3] and "jack" in b[3][1])
if late:
    lq = lambda p: late[min(len(late) - 1, int(p * len(late)))][0]
    slow = [who for ms, who in late if ms > 0.5]
    print(f"   woken by JACK to running: median {lq(0.5):.3f} ms, p99.9 {lq(0.999):.2f}, max {late[-1][0]:.2f}; "
          f"{len(slow)} over 0.5 ms, the processor meanwhile with: "
          + (", ".join(f"{w} {n}" for w, n in collections.Counter(slow).most_common(4)) or "-"))
for t, span, kind, still, where, near, n, top in sorted(over, key=lambda o: -o[1])[:listed]:
    clock = time.strftime("%H:%M:%S", time.localtime(t + offset)) + f".{int((t + offset) % 1 * 1000):03d}"
    print(f"   {clock}  {span:7.2f} ms (neighbours {near:.2f})  {kind}, still {still:.1f} ms in {where}; {n} samples: "
          + ", ".join(f"{name} {k}" for name, k in top))
EOF
