#!/usr/bin/env bash
# The VOICE & DELAY and CHIP MODE folds and the CLEAR menu as a new user meets them: the
# VOICE & DELAY banner opens its panel and moves CHIP MODE down; DELAY on lifts the fade off
# its knobs and off again brings it back; CHIP MODE opens below, CHIP on turns the bass into
# a bright stepped wave (z recorded before and after) and badges the BASS pill; a note drawn
# into ORIGINAL 1 is gone after CLEAR with ORIGINAL ticked, "SURE?" and a second press.
# Usage: program_voice.sh <Tavrin8 executable> <brightness script>. Exit 77: tools missing.
set -uo pipefail
exe=$1
bright=$2
here=$(dirname "$(readlink -f "$0")")
. "$here/program_lib.sh"
start_jack

open_ready

# Plays z for 0.7 s into a recording; a second take when the first came out silent (a JACK
# tool that hangs on a loaded machine can make the recorder miss it, see program_lib.sh).
z_note() { # z_note <file>
  for _ in 1 2; do
    record_start "$1" 1.5
    xdotool keydown z sleep 0.7 keyup z
    record_wait
    [ "$(wav_peak "$1" 2>/dev/null)" -gt 0 ] 2>/dev/null && return
  done
}

# At scroll 0 the folded banners are 20 px apart from y 643 (VOICE & DELAY, CHIP MODE, TWIST
# IT, MAGIC CAULDRON) in 65635f. Open, VOICE & DELAY's panel (84 px) pushes CHIP MODE to 747;
# in it DELAY at (296, 716) with its lamp at (282, 716), the TIME knob around (363, 703).
check "CHIP MODE's banner is at y 663 (got $(pixel 300 663))" test "$(pixel 300 663)" = 65635F
click 458 643
until_pixel 300 747 65635F
check "the VOICE & DELAY banner opens its panel and CHIP MODE moves to y 747 (got $(pixel 300 663) $(pixel 300 747))" \
  test "$(pixel 300 663) $(pixel 300 747)" = "F5F2EC 65635F"
keep_shot voice_open
faded=$(region 340 680 50 45)
check "DELAY starts off, its lamp dark (got $(pixel 282 716))" test "$(pixel 282 716)" != CB471D
click 296 716
until_pixel 282 716 CB471D
check "DELAY on lights its lamp (got $(pixel 282 716))" test "$(pixel 282 716)" = CB471D
check "DELAY on lifts the fade off the TIME knob" test "$(region 340 680 50 45)" != "$faded"
click 296 716
until_shot bash -c "[ \"\$(convert '$dir/shot.png' -crop 50x45+$((wx + 340))+$((wy + 680)) +repage -format %# info: | cut -c1-16)\" = '$faded' ]"
check "DELAY off again fades the TIME knob as before" test "$(region 340 680 50 45)" = "$faded"

z_note "$dir/plain.wav"
# CHIP MODE open pushes TWIST IT (y 767) down under its panel.
click 458 747
until_pixel 300 767 F5F2EC
check "the CHIP MODE banner opens its panel below (got $(pixel 300 767))" test "$(pixel 300 767)" = F5F2EC

# 300 px down: the VOICE & DELAY banner at y 343, CHIP at (76, 508) with its lamp at (64, 508); PLAY (92, 285), REC (288, 285),
# the roll's top row at y 728.
scroll_down 300
until_pixel 300 343 65635F
click 76 508
until_pixel 64 508 CB471D
check "CHIP on lights its lamp (got $(pixel 64 508))" test "$(pixel 64 508)" = CB471D
keep_shot voice_chip
z_note "$dir/chip.wav"
check "with CHIP on, z sounds a stepped wave, far brighter than before" python3 "$bright" "$dir/plain.wav" "$dir/chip.wav" 10

cell_x() { echo $((85 + ($1 * 48875 + 24437) / 1000)); }
click 288 285
until_pixel 288 268 CB471D
click "$(cell_x 0)" 728
until_pixel "$(cell_x 0)" 728 CB471D
check "REC and a click on the roll draw a note into ORIGINAL 1 (got $(pixel "$(cell_x 0)" 728))" \
  test "$(pixel "$(cell_x 0)" 728)" = CB471D
click 288 285
until_pixel 288 268 FFFFFF

# The CLEAR menu under the top bar's CLEAR (495, 18), white at (620, 50); ORIGINAL (525, 125)
# is ticked in the accent, the menu's CLEAR (716, 276) turns into a red "SURE?" (e2574c).
scroll_up 300
until_pixel 300 643 65635F
click 495 18
until_pixel 620 50 FFFFFF
check "CLEAR opens a white menu under it (got $(pixel 620 50))" test "$(pixel 620 50)" = FFFFFF
click 525 125
until_pixel 500 125 CB471D
check "ORIGINAL is ticked (got $(pixel 500 125))" test "$(pixel 500 125)" = CB471D
click 716 276
until_pixel 700 276 E2574C
check "the menu's CLEAR asks \"SURE?\" in red (got $(pixel 700 276))" test "$(pixel 700 276)" = E2574C
keep_shot voice_sure
# "SURE?" lapses after 3 s, and on a loaded machine the screenshots that saw it can take longer
# than that, so a second press timed from them may come after it lapsed and only ask again.
# Wait for it to lapse, then press twice 0.6 s apart (more than a double click): the first
# asks, the second, well inside the 3 s, clears.
not_sure() { [ "$(pixel 700 276)" != E2574C ]; }
until_shot not_sure
click 716 276
sleep 0.6
click 716 276
until_pixel 620 50 E9E5DD
check "a second press clears and closes the menu (got $(pixel 620 50))" test "$(pixel 620 50)" = E9E5DD
scroll_down 300
until_pixel "$(cell_x 0)" 728 CDCDCD
check "ORIGINAL 1 is empty again (got $(pixel "$(cell_x 0)" 728))" test "$(pixel "$(cell_x 0)" 728)" = CDCDCD

interrupt
check "SIGINT ends the program with exit code 0 (got $code)" test "$code" = 0
[ "$failures" -ne 0 ] && { echo "--- program output"; tail -20 "$dir/app.log"; }
finish
