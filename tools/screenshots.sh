#!/usr/bin/env bash
# The README's pictures of the window, made by the program itself: started on a fresh store
# under an X server of its own (1280 x 1000, so the window is 917 x 1000) and a dummy JACK
# server, the way the program tests run it, then driven with xdotool:
#   main.png      the window as it opens, the factory set-up;
#   twist.png     a bass line typed with REC on, TWIST IT open and SURPRISE ME pressed;
#   cauldron.png  the MAGIC CAULDRON open with two ingredients in the pot;
#   generator.png the idea generator's overlay over the window. No control of the window
#                 opens it, so gen_overlay_shot opens it on a hub of its own, on the work the
#                 program left in its recovery folder, and draws it over a picture of the window.
# Every picture is the window's size. Prints one "wrote <file> <width>x<height>" line each.
# Usage: tools/screenshots.sh [build folder] [output folder]; defaults: build, docs/images.
# Its program runs in a lock space of its own (program_lib.sh), beside any open copy.
# Exit 77: a tool is missing.
set -uo pipefail
root=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
build=$(readlink -f "${1:-$root/build}")
out=$(readlink -m "${2:-$root/docs/images}")
exe=$build/src/gui/Tavrin8
overlay=$build/tools/gen_overlay_shot
for f in "$exe" "$overlay"; do
  [ -x "$f" ] || { echo "screenshots: $f is not built"; exit 1; }
done
export TV8_SCREEN=${TV8_SCREEN:-1280x1000}
. "$root/tests/gui/program_lib.sh"
mkdir -p "$out" || exit 1
start_jack
open_ready
# The pointer rests on the dark page left of the column, where it lights nothing and
# raises no tooltip.
park() { xdotool mousemove $((wx + 8)) $((wy + 300)); sleep 0.8; }
# The window's part of a fresh screenshot, as a picture of its own.
save() { # save <file>
  shot
  convert "$dir/shot.png" -crop "${width}x${height}+${wx}+${wy}" +repage -strip "$1" || failures=$((failures + 1))
}
keep() { # keep <name>: the picture into the output folder
  save "$out/$1.png"
  echo "wrote $out/$1.png $(identify -format '%wx%h' "$out/$1.png" 2>/dev/null)"
}

park
keep main

# At the page's end (two drags reach it) OCT + sits at (142, 840): one octave up, so that the
# typed notes fall where the roll shows them (C3 to F#4).
scroll_down 700
scroll_down 700
click 142 840
sleep 0.3
scroll_up 700
scroll_up 700

# Window coordinates at scroll 0: REC (288, 585) with its disc at (288, 568), lit CB471D;
# the Twist It banner at y 684, the Magic Cauldron banner at y 703 while Twist It is folded.
# REC on while stopped: each note key writes into the selected step and moves on.
click 288 585
until_pixel 288 568 CB471D
for k in q q t q y q t r q q t q u q i u; do
  xdotool key "$k"
  sleep 0.15
done
click 288 585
until_pixel 288 568 FFFFFF

# TWIST IT opens on CAPTURED; 300 px down the page, SURPRISE ME at (67, 429) and the roll's
# notes from y 600.
click 220 684
scroll_down 300
roll_sig() { region 85 600 782 190; }
until_shot test -n "$(roll_sig)"
before=$(roll_sig)
for _ in 1 2 3; do
  click 67 429
  changed=
  for _ in $(seq 20); do shot; [ "$(roll_sig)" != "$before" ] && changed=1 && break; sleep 0.1; done
  [ -n "$changed" ] && break
done
check "SURPRISE ME varies the typed line" test -n "$changed"
park
keep twist

# TWIST IT folded again (its banner at y 384 now), the Magic Cauldron banner at y 403 opens
# the panel: its pot's green brew at (400, 450), ingredients A (131, 460) and B (178, 460).
click 220 384
sleep 0.5
click 458 403
until_pixel 400 450 6FBF5A
check "the MAGIC CAULDRON opens with its pot" test "$(pixel 400 450)" = 6FBF5A
click 131 460
sleep 0.3
click 178 460
sleep 0.3
park
keep cauldron

# Back to the top of the page, both folds closed, for the generator's background.
click 458 403
sleep 0.3
scroll_up 300
park
save "$dir/behind.png"

interrupt
check "the program ends on SIGINT with exit code 0 (got $code)" test "$code" = 0
if "$overlay" "$dir/Recovery/current.tavrin" "$dir/behind.png" "$out/generator.png"; then
  echo "wrote $out/generator.png $(identify -format '%wx%h' "$out/generator.png" 2>/dev/null)"
else
  failures=$((failures + 1))
fi
echo "window ${width}x${height}"
[ "$failures" -ne 0 ] && { echo "--- program output"; tail -20 "$dir/app.log"; }
finish
