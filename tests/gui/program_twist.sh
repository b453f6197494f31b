#!/usr/bin/env bash
# TWIST IT and the ENERGY / GROOVE editor as a new user meets them, 300 px down the page: six
# notes drawn on the roll with REC, TWIST IT opened (CAPTURED shown), SURPRISE ME varies the
# pattern, the roll shows the variation and, with the drums muted, it plays; "Energy /
# Groove..." from the EVOLVE menu opens the curve editor, where RISE lifts the bars after the
# motif.
# Usage: program_twist.sh <Tavrin8 executable>. Exit 77: tools missing.
set -uo pipefail
exe=$1
here=$(dirname "$(readlink -f "$0")")
. "$here/program_lib.sh"
start_jack

open_ready

# The page scrolled down by the given pixels (a right-button drag upwards).
scroll_down() { # scroll_down <pixels, up to 700>
  xdotool mousemove $((wx + 450)) $((wy + 750)) mousedown 3 sleep 0.05 \
    mousemove $((wx + 450)) $((wy + 750 - $1 / 2)) sleep 0.05 mousemove $((wx + 450)) $((wy + 750 - $1)) sleep 0.05 mouseup 3
  sleep 0.2
}

# The DRUMS lamp in the top bar (635, 78 at scroll 0) mutes the drums, so that only the slot
# sounds.
click 635 78
until_pixel 635 78 F6F5F2
check "the DRUMS lamp goes dark (got $(pixel 635 78))" test "$(pixel 635 78)" = F6F5F2

# Window coordinates at scroll 300: PLAY (92, 285), REC (288, 285) with its disc at (288, 268),
# the TWIST IT banner at y 384, the EVOLVE menu opener (826, 251). The roll's steps from x 85,
# 48.875 wide; its top row (pitch 66) at y 475 while TWIST IT is folded, 140 px lower open.
# SURPRISE ME (67, 429) once TWIST IT is open.
scroll_down 300
cell_x() { echo $((85 + ($1 * 48875 + 24437) / 1000)); }
click 288 285
until_pixel 288 268 CB471D
for n in "0 475" "2 499" "4 523" "8 487" "10 511" "12 535"; do
  set -- $n
  click "$(cell_x "$1")" "$2"
  sleep 0.2
done
until_pixel "$(cell_x 12)" 535 CB471D
check "REC and six clicks draw notes on the roll (got $(pixel "$(cell_x 12)" 535))" \
  test "$(pixel "$(cell_x 12)" 535)" = CB471D
click 288 285
until_pixel 288 268 FFFFFF

# TWIST IT opens on CAPTURED: the panel pushes the roll down, where the notes show in the
# CAPTURED colour.
captured_note() { local p; p=$(pixel "$(cell_x 0)" 615); [ $((16#${p:2:2})) -gt $((16#${p:0:2})) ]; }
click 220 384
until_shot captured_note
check "TWIST IT shows CAPTURED with the notes in green (got $(pixel "$(cell_x 0)" 615))" captured_note
roll_sig() { region 85 600 782 190; }
before=$(roll_sig)

# SURPRISE ME: the roll shows another pattern (a second press should a twist leave it as it was).
changed=
for _ in 1 2 3; do
  click 67 429
  for _ in $(seq 20); do shot; [ "$(roll_sig)" != "$before" ] && changed=1 && break; sleep 0.1; done
  [ -n "$changed" ] && break
done
check "SURPRISE ME changes the pattern the roll shows" test -n "$changed"
keep_shot twist_surprise

# PLAY: the varied CAPTURED pattern sounds.
click 92 285
until_pixel 60 285 CB471D
record "$dir/twist.wav" 2
peak=$(wav_peak "$dir/twist.wav")
check "the varied pattern plays with the drums muted (peak $peak)" test "$peak" -gt 1000
click 92 285
until_pixel 60 285 FFFFFF

# The EVOLVE menu, its third item by the keyboard: the curve editor opens in a box of its own
# (470 x 196 inside a 20 px border), RISE at (326, 18) of the editor, the last column's bar
# probed at (442, 60).
click 826 251
sleep 0.5
xdotool key Down Down Down Return
box=
for _ in $(seq 50); do
  for w in $(xdotool search --pid "$app_pid" 2>/dev/null); do
    info=$(xwininfo -id "$w" 2>/dev/null)
    if grep -q 'Width: 510$' <<<"$info" && grep -q 'Height: 236$' <<<"$info" && grep -q IsViewable <<<"$info"; then
      bx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
      by=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
      box=$w
    fi
  done
  [ -n "$box" ] && break
  sleep 0.1
done
check "Energy / Groove... opens the curve editor" test -n "$box" || finish
ex=$((bx + 20 - wx))
ey=$((by + 20 - wy))
until_pixel $((ex + 442)) $((ey + 108)) C9CCD2
check "the last point sits on the 50 line (got $(pixel $((ex + 442)) $((ey + 60))) above it)" \
  test "$(pixel $((ex + 442)) $((ey + 60)))" = F1F2F4
click $((ex + 326)) $((ey + 18))
until_pixel $((ex + 442)) $((ey + 60)) 5BA9F0
check "RISE lifts the last point's bar in blue (got $(pixel $((ex + 442)) $((ey + 60))))" \
  test "$(pixel $((ex + 442)) $((ey + 60)))" = 5BA9F0
check "the motif's column stays on the line (got $(pixel $((ex + 27)) $((ey + 60))) above it)" \
  test "$(pixel $((ex + 27)) $((ey + 60)))" = F1F2F4
keep_shot twist_rise
xdotool key Escape

interrupt
check "SIGINT ends the program with exit code 0 (got $code)" test "$code" = 0
[ "$failures" -ne 0 ] && { echo "--- program output"; tail -20 "$dir/app.log"; }
finish
