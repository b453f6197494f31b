#!/usr/bin/env bash
# How long the program takes from launch to its first paint, phase by phase, for one or more
# builds side by side: each round starts every given program once, in turn, the way the
# program tests do (its own X server, its own dummy JACK server at 48000 Hz / 128 frames, a
# fresh store), waits for the start-up line of the timing log and ends the program. At the
# end it prints, per program and phase, the seconds since launch as min / median over the
# rounds, with the load average seen during the run.
# Usage: tools/measure_startup.sh [rounds] program...   (5, build/src/gui/Tavrin8)
# Take /tmp/tv8-program.lock around it on a shared machine.
. "$(dirname "$(realpath "$0")")/../tests/gui/program_lib.sh"
rounds=5
case "${1:-}" in '' | *[!0-9]*) ;; *) rounds=$1; shift ;; esac
[ $# -gt 0 ] || set -- build/src/gui/Tavrin8
programs=()
for p in "$@"; do programs+=("$(realpath "$p")"); done

start_jack
results="$dir/results"
loads=()
for _ in $(seq "$rounds"); do
  for i in "${!programs[@]}"; do
    exe=${programs[$i]}
    rm -f "$dir/storage.json" "$dir/timing.log"
    open_program "$dir/app.log"
    line=
    for _ in $(seq 100); do
      line=$(grep -a "^.*start-up, seconds since launch:" "$dir/timing.log" 2>/dev/null | head -1)
      [ -n "$line" ] && break
      sleep 0.1
    done
    loads+=("$(cut -d' ' -f1 /proc/loadavg)")
    interrupt
    [ -n "$line" ] || { echo "program $((i + 1)): no start-up line"; continue; }
    echo "program $((i + 1)): ${line#*launch: }"
    echo "$i ${line#*launch:}" >>"$results"
  done
done

python3 - "$results" "${loads[*]}" "${programs[@]}" <<'EOF'
import statistics, sys
results, loads, programs = sys.argv[1], sys.argv[2].split(), sys.argv[3:]
table = {}
order = []
for line in open(results):
    index, rest = line.split(" ", 1)
    for part in rest.split(","):
        name, value = part.strip().rsplit(" ", 1)
        if name not in order:
            order.append(name)
        table.setdefault((int(index), name), []).append(float(value))
print(f"seconds since launch, min / median of {max(len(v) for v in table.values())} rounds; "
      f"load {min(map(float, loads)):.1f}-{max(map(float, loads)):.1f}")
for i, program in enumerate(programs):
    print(f"program {i + 1}: {program}")
    for name in order:
        values = table.get((i, name), [])
        if values:
            print(f"   {name:12} {min(values):6.3f} / {statistics.median(values):6.3f}")
EOF
