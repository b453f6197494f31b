#!/usr/bin/env bash
# The self-test run as CI runs it: the program with "--selftest <folder>" on a fresh store
# under its own X server (1920 x 1200, no window manager) and a dummy JACK server of its own,
# with a private TMPDIR and HOME. Every output line is timestamped so the slow steps show;
# the report is then checked against standard output and the files the run wrote against
# independent readers (midicsv, mido, node). A file check whose writing step is not
# registered yet says "skip" and counts as nothing. Fails unless every registered step
# passed, the report ends with RESULT and every file check held.
# Usage: selftest_run.sh <Tavrin8 executable> <number of registered steps>. Exit 77: tools missing.
# TV8_SELFTEST_KEEP=1 keeps the folder with the run's files and prints its path.
set -uo pipefail
exe=$(readlink -f "$1")
want=$2

if [ -z "${TV8_SELFTEST_INNER:-}" ]; then
  for t in xvfb-run jackd jack_lsp awk od midicsv node; do
    command -v "$t" >/dev/null || { echo "skipped: $t is not installed (scripts/install-deps.sh)"; exit 77; }
  done
  /usr/bin/python3 -c "import mido" 2>/dev/null || { echo "skipped: python3-mido is not installed"; exit 77; }
  # "--selftest" allows a second copy, so a copy open elsewhere does not end this run; the run
  # still takes a lock space of its own where it can, like the program tests, and needs none.
  . "$(dirname "$(readlink -f "$0")")/../support/lock_space.sh"
  enter_lock_space "$0" "$@"
  export TV8_SELFTEST_INNER=1
  exec xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$@"
fi

start=$(date +%s%N)
work=$(mktemp -d)
. "$(dirname "$(readlink -f "$0")")/../support/jack_server.sh"
cleanup() {
  stop_jack_server
  # TV8_SELFTEST_KEEP=1 keeps the run's files (report, snapshots, store) to look at.
  if [ -n "${TV8_SELFTEST_KEEP:-}" ]; then echo "the run's files: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/tmp" "$work/run"
export HOME="$work/home" TMPDIR="$work/tmp"

if ! start_jack_server "$work/jackd.log"; then
  echo "skipped: no JACK server could start here ($jack_failure)"
  exit 77
fi

# Each line with the milliseconds since the start.
(cd "$work/run" && timeout 300 "$exe" --selftest out 2>"$work/stderr.log") |
  while IFS= read -r line; do printf "%7d ms  %s\n" $(( ($(date +%s%N) - start) / 1000000 )) "$line"; done |
  tee "$work/stdout.log"
code=${PIPESTATUS[0]}
wall=$(( ($(date +%s%N) - start) / 1000000 ))

failures=0
check() { # check <description> <command...>
  local what=$1; shift
  if "$@"; then echo "ok:   $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
report="$work/run/out/selftest.txt"
plain="$work/stdout.plain"
sed -E 's/^ *[0-9]+ ms  //' "$work/stdout.log" >"$plain"
check "the program ended with code 0 (got $code)" test "$code" = 0
check "the report exists" test -f "$report"
tr -d '\r' <"$report" 2>/dev/null >"$work/report.lf"
check "every report line ends in CR LF" bash -c "[ \$(grep -c \$'\\r\$' '$report') = \$(wc -l <'$report') ]"
grep -E '^(PASS|DEFR|FAIL)  ' "$work/report.lf" >"$work/steps.report"
grep -E '^(PASS|DEFR|FAIL)  ' "$plain" >"$work/steps.stdout"
check "one step line per registered step ($(wc -l <"$work/steps.report") of $want)" test "$(wc -l <"$work/steps.report")" = "$want"
check "the step lines on standard output are the report's, in order" cmp -s "$work/steps.report" "$work/steps.stdout"
check "the report ends with RESULT" bash -c "tail -1 '$work/report.lf' | grep -q '^RESULT  '"
p=$(grep -c '^PASS' "$work/steps.report"); d=$(grep -c '^DEFR' "$work/steps.report"); f=$(grep -c '^FAIL' "$work/steps.report")
check "RESULT counts the lines ($p passed, $f failed, $d deferred)" grep -qx "RESULT  $p passed, $f failed, $d deferred" "$work/report.lf"
check "every step passed" test "$p" = "$want"
check "the report holds INFO  stage:" grep -q '^INFO  stage: ' "$work/report.lf"
check "playback.n is on standard output only" bash -c "grep -q 'playback.n = ' '$plain' && ! grep -q 'playback.n' '$work/report.lf'"
check "the start line is on standard output only" bash -c "grep -q '^INFO  session at start: ' '$plain' && ! grep -q 'session at start' '$work/report.lf'"
check "the report is UTF-8 without a byte-order mark" /usr/bin/python3 -c "
import sys; b = open(sys.argv[1], 'rb').read(); b.decode('utf-8'); sys.exit(b.startswith(b'\xef\xbb\xbf'))" "$report"

# ------ The step list: every step line names a step of the list, in the list's order.
names="$work/list.names"
cut -f2 "$(dirname "$(readlink -f "$0")")/../data/selftest/steps.txt" >"$names"
sed -E 's/^(PASS|DEFR|FAIL)  //; s/  -- .*$//' "$work/steps.report" >"$work/steps.names"
check "the step lines follow the list's names and order" awk '
  NR == FNR { list[NR] = $0; n = NR; next }
  { while (i < n && list[++i] != $0) {} if (list[i] != $0) { print "  not in order or unknown: " $0; bad = 1; exit } }
  END { exit bad }' "$names" "$work/steps.names"
if [ "$want" = "$(wc -l <"$names")" ]; then
  check "the run took at least 35200 ms (took $wall ms)" test "$wall" -ge 35200
fi
t_result=$(grep -E '^ *[0-9]+ ms  RESULT' "$work/stdout.log" | awk '{print $1}')
check "the program ended within 5 s of RESULT (RESULT at ${t_result:-none} ms, end at $wall ms)" \
  test -n "$t_result" -a $((wall - ${t_result:-0})) -le 5000

# ------ The run's files. fcheck <step> <description> <command...>: checked once that step ran.
ran() { grep -qxF "$(sed -n "${1}p" "$names")" "$work/steps.names"; }
fcheck() {
  local step=$1; shift
  if ran "$step"; then check "$@"; else echo "skip: $1 (step $step is not registered)"; fi
}
run_dir=$(dirname "$(find "$work/tmp" -name selftest-storage.json -print -quit 2>/dev/null || true)")
recovery="$run_dir/selftest-storage.recovery"
out="$work/run/out"
# node: the text is compact JSON exactly as JSON.stringify writes it, and cond holds for it (p).
json_same() { # json_same <file> [cond]
  local js='const fs = require("fs"); const t = fs.readFileSync(process.argv[1], "utf8"); const p = JSON.parse(t);'
  node -e "$js process.exit(JSON.stringify(p) === t && (${2:-true}) ? 0 : 1);" "$1" 2>/dev/null
}
# node: the file parses and cond holds for it (p).
json_holds() { # json_holds <file> <cond>
  local js='const p = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));'
  node -e "$js process.exit(($2) ? 0 : 1);" "$1" 2>/dev/null
}
# node: the file parses and every line ends in CR LF.
json_crlf() {
  node -e '
    const t = require("fs").readFileSync(process.argv[1], "utf8"); JSON.parse(t);
    process.exit(t.includes("\r\n") && !/(^|[^\r])\n/.test(t) ? 0 : 1);' "$1" 2>/dev/null
}
mido_song() { # mido_song <file> <bpm or ->: type 1, six tracks, the first tempo within 1 us a beat
  /usr/bin/python3 - "$1" "$2" <<'EOF'
import sys, mido
m = mido.MidiFile(sys.argv[1])
tempos = [e.tempo for t in m.tracks for e in t if e.type == 'set_tempo']
bpm_ok = sys.argv[2] == '-' or (tempos and abs(tempos[0] - 60e6 / float(sys.argv[2])) <= 1)
sys.exit(0 if m.type == 1 and len(m.tracks) == 6 and bpm_ok else 1)
EOF
}
mido_part() { # type 0, one track named "SLOT <n>..." or "DRUMS...", a note, a tempo
  /usr/bin/python3 - "$1" <<'EOF'
import sys, mido
m = mido.MidiFile(sys.argv[1])
ev = [e for t in m.tracks for e in t]
names = [e.name for e in ev if e.type == 'track_name']
ok = (m.type == 0 and len(m.tracks) == 1 and names and names[0].startswith(('SLOT ', 'DRUMS'))
      and any(e.type == 'note_on' and e.velocity > 0 for e in ev) and any(e.type == 'set_tempo' for e in ev))
sys.exit(0 if ok else 1)
EOF
}
png_size() { # "<width> <height>" from the PNG header, or nothing
  [ -f "$1" ] && od -An -tu1 -j16 -N8 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'
}

# The run's private store lies under its TMPDIR; the sounds it kept or imported must be gone.
# The button audit presses KEEP, which keeps sounds: only files written before it began count.
presets=$(find "$work/tmp" -maxdepth 2 -type d -path '*/Tavrin8-selftest-*/presets' 2>/dev/null | head -1)
t_audit=$(grep -F "  $(sed -n 114p "$names")" "$work/stdout.log" | awk '{print $1}' | head -1)
before_audit=()
[ -n "$t_audit" ] && before_audit=(! -newermt "@$(( (start / 1000000 + t_audit) / 1000 )).$(printf '%03d' $(( (start / 1000000 + t_audit) % 1000 )))")
check "the private user sound folder holds no sound file${t_audit:+ written before the button audit}" \
  bash -c '[ -z "$(find "$1" -maxdepth 1 -name "*.json" "${@:2}" 2>/dev/null)" ]' _ "${presets:-$work/none}" "${before_audit[@]}"

song="$run_dir/tv8_selftest.mid"
fcheck 105 "midicsv reads the exported song's header as Header, 1, 6, 480" \
  bash -c "midicsv '$song' 2>/dev/null | head -1 | grep -q ', Header, 1, 6, 480\$'"
fcheck 105 "mido reads the exported song as type 1 with 6 tracks" mido_song "$song" -
# The recovery step leaves the tempo at 121.
ran 105 && fcheck 104 "mido reads the exported song's tempo as 121 BPM" mido_song "$song" 121
parts=("$work/tmp/Tavrin 8 MIDI/"*.mid)
fcheck 106 "mido reads the part file as type 0 with one named track, a note and a tempo (${#parts[@]} file)" \
  mido_part "${parts[0]}"
fcheck 101 "the project file is compact JSON, tavrin8-project version 1 at 133 BPM" \
  json_same "$run_dir/tv8_selftest_project.tavrin" \
  'p.format === "tavrin8-project" && p.version === 1 && p.music && p.music.tempo === 133'
fcheck 103 "the broken file holds exactly the text written" bash -c \
  "printf '%s' '{\"format\":\"tavrin8-project\",\"version\":1,\"music\":{\"slots\":[]}}' | cmp -s - '$run_dir/tv8_selftest_broken.tavrin'"
check "the recovery file current.tavrin is compact JSON" json_same "$recovery/current.tavrin"
check "the recovery file state.json is compact JSON" json_same "$recovery/state.json"
fcheck 107 "style_test.json parses, CR LF line ends" json_crlf "$out/style_test.json"
fcheck 108 "style_chip.json parses, CR LF line ends" json_crlf "$out/style_chip.json"
check "every stored value is a string under a key beginning v3-bench:" json_holds "$run_dir/selftest-storage.json" \
  'typeof p === "object" && !Array.isArray(p) && Object.entries(p).every(([k, v]) => k.startsWith("v3-bench:") && typeof v === "string")'
fcheck 114 "INFO  <n> selects is on standard output only" \
  bash -c "grep -qE '^INFO  [0-9]+ selects\$' '$plain' && ! grep -qE '^INFO  [0-9]+ selects' '$work/report.lf'"
fcheck 115 "INFO  <n> button presses is on standard output only" \
  bash -c "grep -qE '^INFO  [0-9]+ button presses\$' '$plain' && ! grep -qE '^INFO  [0-9]+ button presses' '$work/report.lf'"
# Snapshot sizes: step, file, width, height ("-" when any).
while read -r step file w h; do
  got=$(png_size "$out/$file")
  [ "$h" = - ] && got=${got% *} && h=
  fcheck "$step" "$file is ${w}${h:+ x $h} (got ${got:-no file})" test "$got" = "$w${h:+ $h}"
done <<'EOF'
1 start_alone.png 917 -
18 drums_fm.png 820 340
19 delay_lamp_on.png 170 120
23 keyboard_oct_up.png 877 171
28 tavrin.png 917 -
29 random_params.png 842 165
58 form_row.png 842 100
61 colours_build.png 842 780
65 twist_preset.png 842 400
75 loop.png 842 110
78 cauldron.png 842 400
EOF
lane=$(png_size "$out/lane_folded.png")
fcheck 87 "lane_folded.png is 140 high (got ${lane:-no file})" test "${lane#* }" = 140

echo "--- slowest gaps between step lines (a gap holds the step's delay and its run)"
grep -E '^ *[0-9]+ ms  (PASS|DEFR|FAIL|RESULT)' "$work/stdout.log" |
  awk '{ t = $1; if (NR > 1) printf "%6d ms  %s\n", t - last, substr($0, index($0, "ms  ") + 4); last = t }' |
  sort -rn | head -5
echo "run time $wall ms"
if [ "$failures" -ne 0 ]; then
  echo "--- report"; cat "$work/report.lf" 2>/dev/null
  echo "--- program errors"; tail -20 "$work/stderr.log"
fi
exit "$failures"
