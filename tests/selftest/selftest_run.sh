#!/usr/bin/env bash
# The self-test run as CI runs it: the program with "--selftest <folder>" on a fresh store
# under its own X server (1920 x 1200, no window manager) and a dummy JACK server of its own,
# with a private TMPDIR and HOME. Every output line is timestamped so the slow steps show;
# the report is then checked against standard output. Fails unless every registered step
# passed and the report ends with RESULT.
# Usage: selftest_run.sh <Tavrin8 executable> <number of registered steps>. Exit 77: tools missing.
set -uo pipefail
exe=$(readlink -f "$1")
want=$2

if [ -z "${TV8_SELFTEST_INNER:-}" ]; then
  for t in xvfb-run jackd jack_lsp awk; do
    command -v "$t" >/dev/null || { echo "skipped: $t is not installed (scripts/install-deps.sh)"; exit 77; }
  done
  export TV8_SELFTEST_INNER=1
  exec xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$@"
fi

start=$(date +%s%N)
work=$(mktemp -d)
jack_pid=
cleanup() {
  [ -n "$jack_pid" ] && kill -TERM "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/tmp" "$work/run"
export HOME="$work/home" TMPDIR="$work/tmp"

export JACK_DEFAULT_SERVER="tv8selftest-$$"
jackd -d dummy -r 48000 -p 128 >"$work/jackd.log" 2>&1 &
jack_pid=$!
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done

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
# The run's private store lies under its TMPDIR; the sounds it kept or imported must be gone.
presets=$(find "$work/tmp" -maxdepth 2 -type d -path '*/Tavrin8-selftest-*/presets' 2>/dev/null | head -1)
check "the private user sound folder holds no sound file" \
  bash -c "[ -z \"\$(find '${presets:-$work/none}' -maxdepth 1 -name '*.json' 2>/dev/null)\" ]"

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
