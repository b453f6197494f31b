#!/usr/bin/env bash
# The whole window on the screen under a window manager: on screens of 1920 x 1080 and
# 1600 x 1000, each with openbox as its window manager, the program is started twice on one
# store; each time its window, with the frame openbox puts around it (its _NET_FRAME_EXTENTS),
# lies inside the screen and fills its height, and stays so. Skipped without openbox, or when it
# does not come up within 20 s.
# Usage: program_frame.sh <Tavrin8 executable>. Exit 77: tools missing.
set -uo pipefail
exe=$1

if [ -z "${TV8_FRAME_SCREEN:-}" ]; then
  for t in openbox xprop; do
    command -v "$t" >/dev/null || { echo "skipped: $t is not installed (scripts/install-deps.sh)"; exit 77; }
  done
  failed=0
  for screen in 1920x1080 1600x1000; do
    echo "--- screen $screen"
    TV8_FRAME_SCREEN=$screen TV8_SCREEN=$screen "$0" "$@"
    rc=$?
    [ "$rc" = 77 ] && exit 77
    [ "$rc" = 0 ] || failed=$((failed + 1))
  done
  exit "$failed"
fi

here=$(dirname "$(readlink -f "$0")")
. "$here/program_lib.sh"
sw=${TV8_FRAME_SCREEN%x*}
sh=${TV8_FRAME_SCREEN#*x}

# openbox on this X server, its settings in a home of the test's own; it ends with the server.
mkdir -p "$dir/home"
HOME="$dir/home" openbox --sm-disable >"$dir/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm" 2>/dev/null || break
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "skipped: openbox did not come up within 20 s ($(head -3 "$dir/openbox.log" | tr '\n' ' '))"
  exit 77
fi

# The window with its frame: ox, oy, ow, oh; the frame's sides in `frame`. False until the window
# manager has framed it. The mapped window only: the search may first meet the window JUCE makes
# and replaces at once when it takes the native title bar.
outer() {
  window=$(xdotool search --onlyvisible --name '^Tavrin 8( - |$)' 2>/dev/null | head -1)
  [ -n "$window" ] || return 1
  window_geometry
  frame=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^.* = //p')
  [ -n "$frame" ] && [ -n "$width" ] || return 1
  local l r t b
  IFS=', ' read -r l r t b <<<"$frame"
  ox=$((wx - l)) oy=$((wy - t)) ow=$((width + l + r)) oh=$((height + t + b))
}
# The framed window inside the screen, its whole height.
fits() {
  outer && [ "$ox" -ge 0 ] && [ "$oy" -ge 0 ] && [ $((ox + ow)) -le "$sw" ] && [ "$oh" = "$sh" ]
}
# Up to 20 s for the fit; then it holds for a second.
settles() {
  local n
  for _ in $(seq 100); do fits && break; sleep 0.2; done
  for n in 1 2 3 4 5; do fits || return 1; sleep 0.2; done
}

for n in 1 2; do
  open_program "$dir/app$n.log"
  check "start $n: the window opens" test -n "$window" || continue
  settles
  check "start $n: the window and its frame ($frame) lie inside the ${sw}x${sh} screen, its whole height (frame at ${ox:-?},${oy:-?} ${ow:-?}x${oh:-?}, content at $wx,$wy ${width}x${height})" fits
  interrupt
  check "start $n: the program ends on SIGINT (code $code)" test "$code" = 0
done
if [ "$failures" -ne 0 ]; then
  for f in "$dir"/app*.log; do echo "--- program output, $f"; tail -20 "$f"; done
fi
kill "$wm" 2>/dev/null
finish
