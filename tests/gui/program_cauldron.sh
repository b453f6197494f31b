#!/usr/bin/env bash
# The MAGIC CAULDRON as a new user meets it: three notes drawn into ORIGINAL 1 of BASS alone,
# CAPTURED shown, a click on the MAGIC CAULDRON banner opens the panel; two ingredient clicks
# put two chips in the pot and the changed pattern plays, sounding unlike the drawn one;
# EMPTY brings the pattern back, and it sounds as before.
# Usage: program_cauldron.sh <Tavrin8 executable> <loop comparison script>. Exit 77: tools missing.
set -uo pipefail
exe=$1
compare=$2
here=$(dirname "$(readlink -f "$0")")
. "$here/program_lib.sh"
start_jack

open_ready

# At scroll 0: PLAY (92, 585), REC (288, 585), the CAPTURED pill
# (145, 458) and its first cell (200, 458), the MAGIC CAULDRON banner (458, 703), the roll's
# top row at y 775 with its 16 cells from x 85, 48.875 wide.
cell_x() { echo $((85 + ($1 * 48875 + 24437) / 1000)); }
# The lamps of KEYS (293, 78), LEAD (408, 78), PAD (521, 78) and DRUMS (635, 78) mute those
# slots, so that only BASS sounds.
for x in 293 408 521 635; do
  click $x 78
  until_pixel $x 78 F6F5F2
done
click 288 585
until_pixel 288 568 CB471D
for st in 0 4 10; do
  click "$(cell_x $st)" 775
  until_pixel "$(cell_x $st)" 775 CB471D
done
click 288 585
until_pixel 288 568 FFFFFF
row() { for x in "$@"; do echo -n "$(pixel "$(cell_x "$x")" "$roll_y") "; done; }
roll_y=775
check "three notes drawn into ORIGINAL 1 (got $(row 0 4 10))" test "$(row 0 4 10)" = "CB471D CB471D CB471D "

click 145 458
until_pixel 200 458 3A7F5C
check "a click on CAPTURED shows its first pattern, filled green (got $(pixel 200 458))" test "$(pixel 200 458)" = 3A7F5C
# The open panel's pot holds a green brew at (400, 750).
click 458 703
until_pixel 400 750 6FBF5A
check "a click on the MAGIC CAULDRON banner opens the panel with its pot (got $(pixel 400 750))" \
  test "$(pixel 400 750)" = 6FBF5A

# 300 px down: ingredients A (131, 460) and B (178, 460), the pot's first two chips at
# (364, 515) and (391, 515), EMPTY (818, 469), the roll's top row at y 615, PLAY (92, 285).
# The CAPTURED copy plays first as drawn, for the comparisons below.
scroll_down 300
roll_y=615
until_pixel 400 450 6FBF5A
keep_shot cauldron_open
play_record() { # play_record <file>
  click 92 285
  until_pixel 60 285 CB471D
  record "$1" 4.5
  click 92 285
  until_pixel 60 285 FFFFFF
}
play_record "$dir/drawn.wav"
click 131 460
until_pixel 364 515 FFFFFF
click 178 460
until_pixel 391 515 FFFFFF
check "two ingredient clicks put two chips in the pot (got $(pixel 364 515) $(pixel 391 515))" \
  test "$(pixel 364 515) $(pixel 391 515)" = "FFFFFF FFFFFF"
# Chili cuts every note in two: the roll shows a note at step 2 now.
check "the brewed pattern shows a new note at step 2 (got $(row 1))" bash -c "[ '$(row 1)' != 'CDCDCD ' ]"
keep_shot cauldron_brewed
play_record "$dir/brewed.wav"
check "the changed pattern plays, unlike the drawn one" python3 "$compare" "$dir/drawn.wav" "$dir/brewed.wav" 2 differ

click 818 469
until_pixel "$(cell_x 1)" 615 CDCDCD
check "EMPTY takes the chips out (got $(pixel 364 515) $(pixel 391 515))" \
  bash -c "[ '$(pixel 364 515)' != FFFFFF ] && [ '$(pixel 391 515)' != FFFFFF ]"
check "EMPTY brings the pattern back (got $(row 0 1 4 10))" test "$(row 0 1 4 10)" = "3A7F5C CDCDCD 3A7F5C 3A7F5C "
keep_shot cauldron_empty
# A busy machine can cut a piece out of a recording or stall the program's callbacks under
# it (seen at load 20: distance 0.461), so a second take is compared when the first is off;
# a pattern EMPTY did not bring back is off on both.
sounds_as_drawn() {
  play_record "$dir/back.wav"
  python3 "$compare" "$dir/drawn.wav" "$dir/back.wav" 2 same && return 0
  echo "  a second take"
  play_record "$dir/back.wav"
  python3 "$compare" "$dir/drawn.wav" "$dir/back.wav" 2 same
}
check "the pattern sounds as drawn again" sounds_as_drawn

interrupt
check "SIGINT ends the program with exit code 0 (got $code)" test "$code" = 0
[ "$failures" -ne 0 ] && { echo "--- program output"; tail -20 "$dir/app.log"; }
finish
