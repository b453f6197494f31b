#!/usr/bin/env bash
# The drum section as a new user meets it, one page down and at the page's end: a click on
# CP in the FM voice row lights it and its lane button, Hit sounds it; picking "Club" in the
# KIT menu renames the Kit button and makes the clap ring longer; picking the factory kit
# gives the button its first name back; a held knob is not moved by refresh; the beat arrow
# loads the next beat.
# Usage: program_drums.sh <Tavrin8 executable> <length analysis script>. Exit 77: tools missing.
set -uo pipefail
exe=$1
lengths=$2
here=$(dirname "$(readlink -f "$0")")
. "$here/program_lib.sh"
start_jack

open_ready

# One drag down (scroll 700): the Kit button at (533, 357), its menu's items 17 px apart
# from y 377, the factory kit first and Club third. At the page's end (scroll 1131): the FM
# voice row at y 403 (BD x 75, CP x 253), HIT (187, 455), CP's lane button (130, 115).
# The selected voice's lane button is lit at x 128: BD's at y 396 and CP's at 546 one page down.
scroll700
until_pixel 128 396 65635F
kit_sig() { region 495 347 80 20; }
first=$(kit_sig)
keep_shot drums_start
# Opens the KIT menu, waits for it, picks the item at the given y and waits for it to go.
pick_kit() { # pick_kit <item y>
  local under
  under=$(region 495 370 300 50)
  click 533 357
  for _ in $(seq 50); do shot; [ "$(region 495 370 300 50)" != "$under" ] && break; sleep 0.2; done
  sleep 0.3
  click 560 "$1"
  # The menu fades out and takes the next presses until it is gone.
  for _ in $(seq 50); do shot; [ "$(region 495 370 300 50)" = "$under" ] && break; sleep 0.2; done
}
# Records a HIT of the selected voice.
# HIT pressed while recording. A second take when the first came out silent: a JACK tool that
# hangs on a loaded machine (see program_lib.sh) can make the recorder miss the sound.
hit() { # hit <file>
  for _ in 1 2; do
    record_start "$1" 1.5
    click 187 455
    record_wait
    [ "$(wav_peak "$1" 2>/dev/null)" -gt 0 ] 2>/dev/null && return
  done
}

scroll700
click 253 403
until_pixel 244 396 65635F
check "a click on CP in the voice row lights it (got $(pixel 244 396))" test "$(pixel 244 396)" = 65635F
check "BD in the voice row is no longer lit (got $(pixel 66 396))" test "$(pixel 66 396)" = F4F2EF
check "CP's lane button lights with it (got $(pixel 130 115))" test "$(pixel 130 115)" = 65635F
keep_shot drums_cp
hit "$dir/factory.wav"
check "HIT sounds the clap: peak $(wav_peak "$dir/factory.wav")" test "$(wav_peak "$dir/factory.wav")" -gt 300

# The TUNE knob (150, 530) dragged up and held: its value text (120, 496) changes and stays
# while 30 Hz refreshes pass, and after the release.
tune() { region 120 496 60 14; }
shot
before=$(tune)
xdotool mousemove $((wx + 150)) $((wy + 530)) mousedown 1 sleep 0.1 mousemove $((wx + 150)) $((wy + 515)) \
  sleep 0.1 mousemove $((wx + 150)) $((wy + 490))
until_shot bash -c "[ \"\$(convert '$dir/shot.png' -crop 60x14+$((wx + 120))+$((wy + 496)) +repage -format %# info: | cut -c1-16)\" != '$before' ]"
sleep 0.5 # the last move may still be on its way on a loaded machine
shot
held=$(tune)
keep_shot drums_knob_held
sleep 1.5
shot
check "a held TUNE knob keeps its dragged value through refreshes" test "$(tune)" = "$held" -a "$held" != "$before"
xdotool mouseup 1 sleep 0.05 mousemove $((wx + 8)) $((wy + 300))
sleep 0.5
shot
keep_shot drums_knob_released
check "released, it keeps the value (held $held, now $(tune))" test "$(tune)" = "$held"

scroll_up 431
until_pixel 128 546 65635F
pick_kit 411
until_shot bash -c "[ \"\$(convert '$dir/shot.png' -crop 80x20+$((wx + 495))+$((wy + 347)) +repage -format %# info: | cut -c1-16)\" != '$first' ]"
check "picking Club renames the Kit button" test "$(kit_sig)" != "$first"
keep_shot drums_club
scroll700
until_pixel 244 396 65635F
hit "$dir/club.wav"
check "with the Club kit the clap rings longer" python3 "$lengths" "$dir/factory.wav" "$dir/club.wav" 1.25

scroll_up 431
until_pixel 128 546 65635F
pick_kit 377
until_shot bash -c "[ \"\$(convert '$dir/shot.png' -crop 80x20+$((wx + 495))+$((wy + 347)) +repage -format %# info: | cut -c1-16)\" = '$first' ]"
check "picking the factory kit gives the Kit button its first name back" test "$(kit_sig)" = "$first"

# The beat arrow ▶ (378, 357) steps to the next beat: the first beat's bass drum on step 5
# (359, 396) is gone from the grid.
click 378 357
until_shot bash -c "[ \"\$(convert '$dir/shot.png' -format '%[hex:p{$((wx + 359)),$((wy + 396))}]' info: | cut -c1-6)\" != E7A23A ]"
check "the beat arrow loads the next beat (step 5 of BD now $(pixel 359 396))" test "$(pixel 359 396)" != E7A23A
keep_shot drums_next_beat

interrupt
check "SIGINT ends the program with exit code 0 (got $code)" test "$code" = 0
[ "$failures" -ne 0 ] && { echo "--- program output"; tail -20 "$dir/app.log"; }
finish
