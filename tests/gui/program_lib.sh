# The shared parts of the program tests, sourced by each script after it has set `exe`:
# the run under its own X server and dummy JACK server, starting and ending the program,
# screenshots and pixels at window coordinates, scrolling the page and the window's title.
# Every helper prints nothing unless it says so; `check` counts failures in `failures`.
# Usage: `. program_lib.sh` (no arguments) near the script's top.

# Sourced without arguments, so "$@" is the script's own: it re-runs the script in a lock space
# of its own (tests/support/lock_space.sh) under its own X server (1280 x 800 unless TV8_SCREEN is
# set, e.g. "1600x1000") once the tools are there, and exits 77 when one is missing. The search
# for a free display starts at a number of its own, so that scripts started together do not race
# for the same one.
. "$(dirname "${BASH_SOURCE[0]}")/../support/lock_space.sh"
if [ -z "${TV8_PROGRAM_TEST_INNER:-}" ]; then
  for t in xvfb-run jackd jack_lsp jack_rec xdotool xwininfo python3 import convert; do
    command -v "$t" >/dev/null || { echo "skipped: $t is not installed (scripts/install-deps.sh)"; exit 77; }
  done
  enter_lock_space "$0" "$@"
  # Still here: no space of its own, so a copy of the program open elsewhere would end every start.
  if holder=$(lock_holder); then
    echo "skipped: another copy of the program runs ($holder) and this test cannot have a lock of its own (${lock_space_failure:-})"
    exit 77
  fi
  export TV8_PROGRAM_TEST_INNER=1
  exec xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 ${TV8_SCREEN:-1280x800}x24" "$0" "$@"
fi

start=$(date +%s%N)
dir=$(mktemp -d)
. "$(dirname "${BASH_SOURCE[0]}")/../support/jack_server.sh"
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
  stop_jack_server
  # The recordings too, beside the kept screenshots.
  [ -n "${TV8_PROGRAM_SHOTS:-}" ] && mkdir -p "$TV8_PROGRAM_SHOTS" && cp "$dir"/*.wav "$TV8_PROGRAM_SHOTS/" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT

failures=0
# Sends SIGINT to the program and waits up to 5 s; code = its exit code or "timeout".
interrupt() {
  kill -INT "$app_pid"
  code=timeout
  for _ in $(seq 50); do
    if ! kill -0 "$app_pid" 2>/dev/null; then wait "$app_pid"; code=$?; break; fi
    sleep 0.1
  done
  app_pid=
}
check() { # check <description> <command...>; returns the command's success
  local what=$1; shift
  local at="($(( ($(date +%s%N) - start) / 100000000 )) ds)"
  if "$@"; then echo "ok:   $what $at"; else echo "FAIL: $what $at"; failures=$((failures + 1)); return 1; fi
}

# libjack's client close can deadlock now and then on a loaded machine (seen: jack_lsp stuck in
# jack_client_close for minutes, the run with it), so every JACK tool gets a time limit.
jack_lsp() { timeout -k 1 3 jack_lsp "$@"; }
jack_rec() { timeout -k 1 30 jack_rec "$@"; }

# A server of our own, so that nothing else on the machine hears or disturbs the run; real-time
# where allowed, so that a busy machine costs fewer dropped cycles. Skips the test, saying why,
# only when no server can start on this machine at all.
start_jack() {
  start_jack_server "$dir/jackd.log" && return
  echo "skipped: no JACK server could start here ($jack_failure)"
  exit 77
}

# Starts the program on the store in $dir with its output in the given log; app_pid is its id.
start_program() { # start_program <log file>
  "$exe" --storage "$dir/storage.json" >"$1" 2>&1 &
  app_pid=$!
}

# Waits up to 10 s for the program's window, less when the program ends; window = its id,
# or empty. Mapped windows only; but JUCE makes the window three times before it shows it (for
# the native title bar and the fixed size), and maps the second and third for a moment as it
# brings them to the front, so the id found can still be one that is gone a moment later:
# until_fitted looks again then.
find_window() {
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Tavrin 8( - |$)' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
}

# Starts the program and waits for its window, like start_program and find_window; a slow start
# on a loaded machine gets a second wait. Without a lock space of its own, a copy of the program
# open elsewhere (the user's, another test run's) ends this one at once: the test is skipped then,
# naming that copy.
open_program() { # open_program <log file>
  start_program "$1"
  find_window
  [ -n "$window" ] && return 0
  kill -0 "$app_pid" 2>/dev/null && { find_window; [ -n "$window" ]; return; }
  wait "$app_pid" 2>/dev/null
  app_pid=
  if [ -z "${TV8_LOCK_SPACE:-}" ] && holder=$(lock_holder); then
    echo "skipped: another copy of the program runs ($holder) and this test cannot have a lock of its own (${lock_space_failure:-})"
    exit 77
  fi
  return 1
}

# The window's size and place on the screen: width, height, wx, wy.
window_geometry() {
  info=$(xwininfo -id "$window" 2>/dev/null)
  width=$(sed -n 's/^ *Width: //p' <<<"$info")
  height=$(sed -n 's/^ *Height: //p' <<<"$info")
  wx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  wy=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
}

# Waits up to 10 s for the window to fill the screen's height, as the fit leaves it without a
# window manager, and measures it (window_geometry): on a loaded machine the fit can come after
# a fixed wait, and a window measured before it moves away from every later click. A window
# that is gone was one of the short-lived ones (find_window): the search runs again. Seen on a
# loaded machine before: no size and no title at the first look, so every pixel and click missed.
until_fitted() {
  local screen_height
  screen_height=$(xwininfo -root 2>/dev/null | sed -n 's/^ *Height: //p')
  for _ in $(seq 50); do
    window_geometry
    [ -n "$height" ] && [ "$height" = "$screen_height" ] && return 0
    [ -z "$height" ] && find_window
    sleep 0.2
  done
  return 1
}

# The opening most scripts share: the program on a fresh store, its window found and measured,
# and the first paint of the page seen; ends the script when no window comes.
open_ready() {
  open_program "$dir/app.log"
  check "the window opens" test -n "$window" || finish
  sleep 1 # the second fit runs once the window is on screen
  until_fitted
  until_pixel 8 300 3E3E3E
}

# The program's two JACK outputs, one a line.
jack_outputs() { jack_lsp | grep -v '^system:' | grep ':out_'; }

# A left click at window coordinates; the pointer then rests on the dark page left of the
# stage, so that no hover colours the next screenshot.
click() { # click <x> <y>
  xdotool mousemove $((wx + $1)) $((wy + $2)) click 1 sleep 0.05 mousemove $((wx + 8)) $((wy + 300))
}

# A short signature of a rectangle of the latest screenshot, at window coordinates.
region() { # region <x> <y> <w> <h>
  convert "$dir/shot.png" -crop "$3x$4+$((wx + $1))+$((wy + $2))" +repage -format "%#" info: 2>/dev/null | cut -c1-16
}
# The page scrolled down by the given pixels (a right-button drag upwards).
scroll_down() { # scroll_down <pixels, up to 700>
  xdotool mousemove $((wx + 450)) $((wy + 750)) mousedown 3 sleep 0.05 \
    mousemove $((wx + 450)) $((wy + 750 - $1 / 2)) sleep 0.05 mousemove $((wx + 450)) $((wy + 750 - $1)) sleep 0.05 mouseup 3
  sleep 0.2
}
# The page scrolled back up by the given pixels (a right-button drag downwards).
scroll_up() { # scroll_up <pixels, up to 700>
  xdotool mousemove $((wx + 450)) $((wy + 50)) mousedown 3 sleep 0.05 \
    mousemove $((wx + 450)) $((wy + 50 + $1 / 2)) sleep 0.05 mousemove $((wx + 450)) $((wy + 50 + $1)) sleep 0.05 mouseup 3
  sleep 0.2
}

# Pixels of the screen at window coordinates, as RRGGBB.
shot() { import -window root "$dir/shot.png" 2>/dev/null; }
pixel() { convert "$dir/shot.png" -format "%[hex:p{$((wx + $1)),$((wy + $2))}]" info: 2>/dev/null | cut -c1-6; }
# Red channel at least 0xc0 and blue at most 0x70: the accent of a lit key.
orange() { local p; p=$(pixel "$1" "$2"); [ $((16#${p:0:2})) -ge 192 ] && [ $((16#${p:4:2})) -le 112 ]; }
# True when the pixel is within 3 of the colour in each channel: a drag that loses a motion
# event on a loaded machine leaves the page a pixel or two off, where the panel picture's
# shading differs by one step.
pixel_near() { # pixel_near <x> <y> <RRGGBB>
  local p c i; p=$(pixel "$1" "$2"); c=$3
  [ ${#p} -eq 6 ] || return 1
  for i in 0 2 4; do
    local d=$(( 16#${p:$i:2} - 16#${c:$i:2} ))
    [ "${d#-}" -le 3 ] || return 1
  done
}
# Takes screenshots for up to 10 s until the pixel has the colour: the first paint decodes
# the panel pictures, which takes a while on a loaded machine.
until_pixel() {
  for _ in $(seq 50); do
    shot
    [ "$(pixel "$1" "$2")" = "$3" ] && return 0
    sleep 0.2
  done
  return 1
}
# Takes screenshots for up to 10 s until the command succeeds (it reads the latest shot).
until_shot() { # until_shot <command...>
  for _ in $(seq 50); do
    shot
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
# Keeps a copy of the latest screenshot in TV8_PROGRAM_SHOTS, when set, to look at.
keep_shot() { # keep_shot <name>
  [ -n "${TV8_PROGRAM_SHOTS:-}" ] && mkdir -p "$TV8_PROGRAM_SHOTS" && cp "$dir/shot.png" "$TV8_PROGRAM_SHOTS/$1.png"
  return 0
}

# The page is 1931 px high in an 800 px window: one right-button drag scrolls it 700 px down.
scroll700() {
  xdotool mousemove $((wx + 450)) $((wy + 750)) mousedown 3 sleep 0.05 \
    mousemove $((wx + 450)) $((wy + 500)) sleep 0.05 mousemove $((wx + 450)) $((wy + 50)) sleep 0.05 mouseup 3
  sleep 0.2
}

# The window's title, as the X server has it.
title_of() { xwininfo -id "$1" 2>/dev/null | sed -n 's/^xwininfo: Window id: [^ ]* "\(.*\)"$/\1/p'; }
# Waits up to 8 s for the window's title.
until_title() {
  for _ in $(seq 80); do [ "$(title_of "$1")" = "$2" ] && return 0; sleep 0.1; done
  return 1
}

# Records the program's outputs for the given seconds into a 16-bit WAV file.
record() { # record <file> <seconds>
  jack_rec -f "$1" -d "$2" -b 16 $(jack_outputs) >/dev/null 2>&1
}
# Starts recording in the background and returns once the recorder is connected, so that a
# sound started next is caught from its beginning; record_wait waits for the end.
record_start() { # record_start <file> <seconds>
  jack_rec -f "$1" -d "$2" -b 16 $(jack_outputs) >/dev/null 2>&1 &
  rec_pid=$!
  for _ in $(seq 50); do
    jack_lsp -c 2>/dev/null | grep -A2 '^jackrec:input1' | grep -q ':out_' && break
    sleep 0.1
  done
}
record_wait() { wait "$rec_pid"; }
# A timing check of a recording: records and checks again, up to three takes, since a busy
# machine can stall the recorder and shorten a gap it heard; a timing fault of the program
# fails every take.
timed_take() { # timed_take <file> <seconds> <checker...>
  local file=$1 seconds=$2; shift 2
  for take in 1 2 3; do
    record "$file" "$seconds"
    "$@" "$file" && return 0
    echo "  take $take off the beat"
  done
  return 1
}
# The largest sample of a 16-bit WAV file, printed.
wav_peak() { # wav_peak <file>
  python3 -c "
import sys, wave
w = wave.open(sys.argv[1], 'rb'); raw = w.readframes(w.getnframes())
s = memoryview(raw).cast('h'); print(max((abs(v) for v in s), default=0))" "$1"
}

# Prints the run time; exits with the number of failures.
finish() {
  echo "run time $(( ($(date +%s%N) - start) / 1000000 )) ms"
  exit "$failures"
}
