#!/usr/bin/env bash
# The sets grid and the LOOP bar as a new user meets them, at the page's top: a note entered
# with REC and z fills ORIGINAL 1; a drag from ORIGINAL 1 to 2 copies it; with the LOOP bar's
# right handle dragged to column 4 and NEXT on, PLAY visits patterns 1 to 4 in turn, never 5.
# Usage: program_sets.sh <Tavrin8 executable>. Exit 77: tools missing.
set -uo pipefail
exe=$1
here=$(dirname "$(readlink -f "$0")")
. "$here/program_lib.sh"
start_jack

open_ready

# Window coordinates at scroll 0: the grid's ORIGINAL row at y 428, cell n centred at
# x 209 + (n - 1) * 37.2, its outline's top at y 414 and its playing dot at (x + 9.7, 418);
# the LOOP bar's handles at y 515, x 209 and 767; PLAY (92, 585), NEXT (168, 585), REC (288, 585).
cell_x() { echo $((209 + ($1 - 1) * 372 / 10)); }
# The outline of a filled ORIGINAL cell is the accent cb471d; an empty one's, at 0.7, has a
# green above 0x58.
full_outline() { local p; p=$(pixel "$(cell_x "$1")" 414); [ $((16#${p:0:2})) -ge 192 ] && [ $((16#${p:2:2})) -le 88 ]; }
until_shot full_outline 1
check "ORIGINAL 1, the shown pattern, is outlined in full (got $(pixel "$(cell_x 1)" 414))" full_outline 1
check "ORIGINAL 2 is empty, outlined faintly (got $(pixel "$(cell_x 2)" 414))" bash -c "! [ \$((16#$(pixel "$(cell_x 2)" 414 | cut -c3-4))) -le 88 ]"
keep_shot sets_start

# The factory pattern 1 of BASS is empty: REC and z enter a note into it.
click 288 585
until_pixel 288 568 CB471D
xdotool key z
sleep 0.3
click 288 585
until_pixel 288 568 FFFFFF
check "REC is off again (got $(pixel 288 568))" test "$(pixel 288 568)" = FFFFFF

# A drag from ORIGINAL 1 to ORIGINAL 2 copies the pattern: cell 2 is outlined at full strength.
xdotool mousemove $((wx + $(cell_x 1))) $((wy + 428)) mousedown 1 sleep 0.1 \
  mousemove $((wx + $(cell_x 1) + 11)) $((wy + 428)) sleep 0.1 mousemove $((wx + $(cell_x 1) + 31)) $((wy + 428)) \
  sleep 0.1 mousemove $((wx + $(cell_x 2))) $((wy + 428)) sleep 0.1 mouseup 1 sleep 0.05 mousemove $((wx + 8)) $((wy + 300))
until_shot full_outline 2
check "a drag from ORIGINAL 1 to 2 fills cell 2 (got $(pixel "$(cell_x 2)" 414))" full_outline 2
keep_shot sets_copied

# The LOOP bar's right handle dragged to column 4, NEXT on, PLAY: the playing dot on ORIGINAL
# visits 1, 2, 3, 4 and then 1 again, never 5.
xdotool mousemove $((wx + 767)) $((wy + 515)) mousedown 1 sleep 0.1 mousemove $((wx + 600)) $((wy + 515)) \
  sleep 0.1 mousemove $((wx + $(cell_x 4))) $((wy + 515)) sleep 0.1 mouseup 1 sleep 0.05 mousemove $((wx + 8)) $((wy + 300))
# The range between the handles is tinted with the accent (its red well above its blue), the
# bar after them plain d3cec4.
tinted() { local p; p=$(pixel "$1" "$2"); [ $((16#${p:0:2} - 16#${p:4:2})) -ge 48 ]; }
loop_to_4() { tinted 300 515 && [ "$(pixel 340 515)" = D3CEC4 ]; }
until_shot loop_to_4
check "the LOOP bar is tinted up to column 4 and plain after it (got $(pixel 300 515) $(pixel 340 515))" loop_to_4
click 168 585
sleep 0.2
click 92 585
until_pixel 60 585 CB471D
check "PLAY lights (got $(pixel 60 585))" test "$(pixel 60 585)" = CB471D
# The dot's cells are read straight from the X server, many times a pattern's 2 s: on a loaded
# machine a screenshot and its reading take seconds, and sampled that slowly the dot seemed to
# skip cells, so the run never showed and the test ran into its time limit.
dots=
for n in 1 2 3 4 5; do dots="$dots $((wx + $(cell_x $n) + 10)),$((wy + 418))"; done
visits=" $(python3 "$here/pixel_watch.py" FF8C00 40 "1 2 3 4 1" $dots)"
shot
keep_shot sets_playing
click 92 585
check "with LOOP 1-4 and NEXT the patterns play 1 2 3 4 in turn (visited:$visits)" \
  bash -c "[[ '$visits ' == *' 1 2 3 4 1 '* && '$visits' != *5* ]]"

interrupt
check "SIGINT ends the program with exit code 0 (got $code)" test "$code" = 0
[ "$failures" -ne 0 ] && { echo "--- program output"; tail -20 "$dir/app.log"; }
finish
