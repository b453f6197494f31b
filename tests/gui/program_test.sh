#!/usr/bin/env bash
# The program as a new user meets it: started on a fresh store under its own X server and a
# dummy JACK server, it shows its window with the dark page around the column, scrolls to the
# keyboard panel on a right-button drag, plays and lights a key for z, offers two JACK
# outputs, sets a drum step on a click, plays the default beat after Space, logs its timing,
# shows an edit in its title, and ends cleanly on SIGINT with the session stored; started
# again on the same store, it brings the changed work back.
# Usage: program_test.sh <Tavrin8 executable> <analysis script>. Exit 77: tools missing.
set -uo pipefail
exe=$1
analyse=$2

here=$(dirname "$(readlink -f "$0")")
. "$here/program_lib.sh"
start_jack

echo "old run" >"$dir/timing.log"
open_program "$dir/app.log"
check "the window \"Tavrin 8 - Untitled\" opens" test -n "$window"
sleep 1 # the second fit runs once the window is on screen
until_fitted
# No window manager: the frame is 0, so the view fills the screen's 800 px.
check "the window is 917 x 800 (got ${width}x${height})" test "$width" = 917 -a "$height" = 800
check "an earlier timing.log is gone" bash -c "! grep -q 'old run' '$dir/timing.log' 2>/dev/null"

ports=$(jack_lsp | grep -v '^system:')
check "JACK shows two outputs of the program ($(echo $ports))" test "$(grep -c ':out_' <<<"$ports")" = 2

until_pixel 8 300 3E3E3E
check "the page left of the stage is 3e3e3e (got $(pixel 8 300))" test "$(pixel 8 300)" = 3E3E3E

# The page is 1931 px high in an 800 px window: two drags of 700 px reach its end, so the
# keyboard panel (from y 1760) sits at window y 629.
# The top bar: a click on the KEYS pill makes slot 2 the active one, its plate dark 65635f;
# a click on BASS gives the first slot back.
xdotool mousemove $((wx + 380)) $((wy + 78)) click 1
until_pixel 380 78 65635F
check "a click on the KEYS pill selects it, dark (got $(pixel 380 78))" test "$(pixel 380 78)" = 65635F
xdotool mousemove $((wx + 265)) $((wy + 78)) click 1
until_pixel 265 78 65635F
check "a click on the BASS pill selects it again (got $(pixel 265 78))" test "$(pixel 265 78)" = 65635F

scroll700
# After one drag the drum grid is in view: a click on OH's second step (page 228, 1291) sets
# it, amber at the next refresh.
xdotool mousemove $((wx + 228)) $((wy + 591)) click 1
until_pixel 228 591 E7A23A
check "a click on an empty drum step sets it, amber (got $(pixel 228 591))" test "$(pixel 228 591)" = E7A23A
# The edit shows in the title by the next 5 s tick of the recovery autosave.
until_title "$window" "Tavrin 8 - Untitled *"
check "the edit shows as \"Tavrin 8 - Untitled *\" within 8 s (got $(title_of "$window"))" \
  test "$(title_of "$window")" = "Tavrin 8 - Untitled *"
scroll700
until_shot pixel_near 620 746 E8E4DC
check "a right-button drag scrolls to the keyboard panel, e8e4dc (got $(pixel 620 746))" pixel_near 620 746 E8E4DC

# z plays C1 on the instrument: its key lights while held and the outputs carry it.
xdotool keydown z
jack_rec -f "$dir/key.wav" -d 1 -b 16 $(grep ':out_' <<<"$ports") >/dev/null 2>&1 &
rec_pid=$!
lit=1
for _ in $(seq 15); do
  sleep 0.2
  shot
  orange 49 728 && { lit=0; break; }
done
check "z lights the first white key (got $(pixel 49 728))" test "$lit" = 0
wait "$rec_pid"
xdotool keyup z
sleep 0.5
shot
check "releasing z darkens it again (got $(pixel 49 728))" bash -c "! [ $((16#$(pixel 49 728 | cut -c1-2))) -ge 192 -a $((16#$(pixel 49 728 | cut -c5-6))) -le 112 ]"
check "the note of z is heard at the outputs" python3 -c "
import sys, wave
w = wave.open('$dir/key.wav', 'rb'); raw = w.readframes(w.getnframes())
s = memoryview(raw).cast('h'); peak = max((abs(v) for v in s), default=0)
print('  peak', peak); sys.exit(0 if peak > 300 else 1)"

xdotool key space
sleep 0.3
check "the default beat plays: bass drum onsets 0.5 s apart" timed_take "$dir/out.wav" 3 python3 "$analyse"

check "timing.log has PLAY lines at 48000 Hz, 128 frames" grep -q "PLAY  sr 48000 block 128" "$dir/timing.log"

interrupt
check "SIGINT ends the program within 5 s with exit code 0 (got $code)" test "$code" = 0
check "the store holds the session" grep -q '"v3-bench:tavrin8.session"' "$dir/storage.json"
check "the recovery pair is beside the store" test -f "$dir/Recovery/current.tavrin" -a -f "$dir/Recovery/state.json"

# Started again on the same store, the changed untitled work comes back as changed.
open_program "$dir/app2.log"
until_title "$window" "Tavrin 8 - Untitled *"
check "started again, the title still reads \"Tavrin 8 - Untitled *\" (got $(title_of "$window"))" \
  test "$(title_of "$window")" = "Tavrin 8 - Untitled *"
interrupt
check "the second run ends on SIGINT with exit code 0 (got $code)" test "$code" = 0

# Without a JACK server there is no audio device: the program runs on silently all the same.
mkdir -p "$dir/nojack"
JACK_DEFAULT_SERVER="tv8test-none-$$" "$exe" --storage "$dir/nojack/storage.json" >"$dir/nojack.log" 2>&1 &
app_pid=$!
sleep 3
check "without a JACK server the program runs" kill -0 "$app_pid"
interrupt
check "without a JACK server SIGINT still ends it with exit code 0 (got $code)" test "$code" = 0

if [ "$failures" -ne 0 ]; then
  echo "--- program output"; tail -20 "$dir/app.log"
  echo "--- timing.log"; head -5 "$dir/timing.log" 2>/dev/null
  echo "--- program output without JACK"; tail -5 "$dir/nojack.log" 2>/dev/null
fi
finish
