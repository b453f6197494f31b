#!/usr/bin/env bash
# The sequencer section and its piano roll as a new user meets them, at the page's top: PLAY
# starts the default beat and lights; the ruler band is plain until REC is armed while
# playing, when a marker walks along it; with the drums muted, REC and three clicks on the
# roll draw three notes that then play at their steps; a KEY they are not in rings them red.
# Usage: program_seq.sh <Tavrin8 executable> <beat analysis script> <note analysis script>.
# Exit 77: tools missing.
set -uo pipefail
exe=$1
beats=$2
notes=$3
here=$(dirname "$(readlink -f "$0")")
. "$here/program_lib.sh"
start_jack

open_ready

# Window coordinates at scroll 0: PLAY (92, 585), its lit plate at (60, 585); REC (288, 585),
# its disc lit at (288, 568); the ruler's band at y 763, its 16 cells from x 85, 48.875 wide,
# probed right of their numbers; the roll's top row (pitch 66) at y 775.
cell_x() { echo $((85 + ($1 * 48875 + 24437) / 1000)); }
band_fmt=
for i in $(seq 0 15); do band_fmt="$band_fmt%[hex:p{$((wx + 85 + i * 48875 / 1000 + 35)),$((wy + 763))}] "; done
band() { convert "$dir/shot.png" -format "$band_fmt" info: 2>/dev/null | sed 's/\([0-9A-F]\{6\}\)[0-9A-F]*/\1/g'; }
plain_band() { [ "$(band | tr ' ' '\n' | grep -c '^CFCFCF$')" = 16 ]; }
# The one marked cell (1..16) when the other 15 are plain.
marked_cell() {
  local b n=0 at=
  b=$(band)
  for p in $b; do
    n=$((n + 1))
    case $p in CFCFCF) ;; 5BA9F0) [ -z "$at" ] && at=$n || return 1 ;; *) return 1 ;; esac
  done
  [ -n "$at" ] && echo "$at"
}

until_shot plain_band
check "the ruler band is plain cfcfcf over its 16 cells (got $(band))" plain_band

# PLAY starts the default beat and reads STOP on an orange plate.
click 92 585
until_pixel 60 585 CB471D
check "PLAY lights once clicked (got $(pixel 60 585))" test "$(pixel 60 585)" = CB471D
keep_shot seq_playing
check "PLAY plays the default beat: bass drum onsets 0.5 s apart" timed_take "$dir/beat.wav" 3 python3 "$beats"

# REC while playing: the marker shows the playing step in blue and walks on.
click 288 585
until_pixel 288 568 CB471D
check "REC lights (got $(pixel 288 568))" test "$(pixel 288 568)" = CB471D
seen=
for _ in $(seq 40); do
  shot
  m=$(marked_cell) && [ "${seen##* }" != "$m" ] && seen="$seen $m"
  [ "$(wc -w <<<"$seen")" -ge 3 ] && break
  sleep 0.1
done
check "while playing with REC armed one ruler cell is marked, and the mark moves (cells:$seen)" \
  test "$(wc -w <<<"$seen")" -ge 3
click 288 585
until_shot plain_band
check "REC off: the band is plain again (got $(band))" plain_band
click 92 585
until_pixel 60 585 FFFFFF
check "a second click stops and PLAY is white again (got $(pixel 60 585))" test "$(pixel 60 585)" = FFFFFF

# The DRUMS lamp in the top bar (635, 78) mutes the drums, so that only the drawn notes sound.
click 635 78
until_pixel 635 78 F6F5F2
check "the DRUMS lamp goes dark (got $(pixel 635 78))" test "$(pixel 635 78)" = F6F5F2

# REC, then three clicks on the roll's top row at steps 1, 5 and 11: three orange bars.
click 288 585
until_pixel 288 568 CB471D
check "REC lights while stopped (got $(pixel 288 568))" test "$(pixel 288 568)" = CB471D
for st in 0 4 10; do
  click "$(cell_x $st)" 775
  until_pixel "$(cell_x $st)" 775 CB471D
  check "a click on the roll at step $((st + 1)) draws a note (got $(pixel "$(cell_x $st)" 775))" \
    test "$(pixel "$(cell_x $st)" 775)" = CB471D
done
keep_shot seq_notes
click 288 585
until_pixel 288 568 FFFFFF

# Played, the notes sound at steps 1, 5 and 11 of 16 at 120 BPM: gaps 0.5, 0.75 and 0.75 s.
click 92 585
until_pixel 60 585 CB471D
record "$dir/notes.wav" 4
check "the three drawn notes play at their steps" python3 "$notes" "$dir/notes.wav" 0.5 0.75 0.75
click 92 585
until_pixel 60 585 FFFFFF

# KEY's scale select (576, 570) opens its list, "Major" 37 px below it: in C major the F#
# notes of the top row are off the KEY and get a red ring (e53935), left of the first at x 83.
check "no ring around the notes while the KEY is Chromatic (got $(pixel 83 775))" test "$(pixel 83 775)" != E53935
list=$(region 540 590 80 30)
click 576 570
until_shot bash -c "[ \"\$(convert '$dir/shot.png' -crop 80x30+$((wx + 540))+$((wy + 590)) +repage -format %# info: | cut -c1-16)\" != '$list' ]"
click 560 607
until_pixel 83 775 E53935
check "with the KEY C Major the off-key notes get a red ring (got $(pixel 83 775))" test "$(pixel 83 775)" = E53935
keep_shot seq_key

interrupt
check "SIGINT ends the program with exit code 0 (got $code)" test "$code" = 0
[ "$failures" -ne 0 ] && { echo "--- program output"; tail -20 "$dir/app.log"; }
finish
