#!/usr/bin/env bash
# The program as a newcomer meets it on a machine with no audio output: after Space the top
# bar, in the first screenful, says why the transport stands, for as long as it is on; and
# Escape closes each file chooser at once (Save As... by its keys, Open... and Export MIDI...
# from the FILE menu, a sound's EXPORT), saving and opening nothing.
# Usage: program_first_use.sh <Tavrin8 executable>. Exit 77: tools missing, or a sound card.
set -uo pipefail
exe=$1

here=$(dirname "$(readlink -f "$0")")
. "$here/program_lib.sh"

# No output may run: no JACK server (and none started on demand), and ALSA without a card.
if grep -q '^ *[0-9]' /proc/asound/cards 2>/dev/null; then
  echo "skipped: this machine has a sound card, so an audio output would run"
  exit 77
fi
export JACK_DEFAULT_SERVER="tv8test-none-$$" JACK_NO_START_SERVER=1
# The choosers start in the documents folder: one of the run's own, to see nothing lands there.
export HOME="$dir/home"
mkdir -p "$HOME/Documents"

open_ready

# The message area of the top bar, under the OUTPUT and CPU meters and left of the first pill:
# the section sits at (29, 9) in the window, the area at (8, 40, 128, 64) in the section. The
# panel there is light (blue above 200); the message's accent ink has blue under 0x30.
min_blue() { # min_blue <x> <y> <w> <h>
  convert "$dir/shot.png" -crop "$3x$4+$((wx + $1))+$((wy + $2))" +repage -channel B -separate \
    -format "%[fx:int(255*minima)]" info: 2>/dev/null
}
inked() { [ "$(min_blue 37 49 128 64)" -lt 96 ]; }
not_inked() { ! inked; }

shot
check "stopped, the top bar shows no message (darkest blue $(min_blue 37 49 128 64))" not_inked
xdotool key space
until_shot inked
check "after Space with no output, the top bar says why the transport stands (darkest blue $(min_blue 37 49 128 64))" inked
check "PLAY reads STOP, lit (got $(pixel 60 585))" test "$(pixel 60 585)" = CB471D
keep_shot first_use_no_output
sleep 1.5
shot
check "the message stays while the transport is on" inked
xdotool key space
until_shot not_inked
check "STOP takes the message away (darkest blue $(min_blue 37 49 128 64))" not_inked

# A chooser's window, visible, by the start of its title; chooser = its id or empty.
chooser_up() { chooser=$(xdotool search --onlyvisible --name "^$1" 2>/dev/null | head -1); [ -n "$chooser" ]; }
chooser_gone() { ! chooser_up "$1"; }
until_true() { # until_true <seconds> <command...>
  local n=$(($1 * 10)); shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}
# Opens a chooser with the given command, lets its name field take the keyboard, presses
# Escape once and checks that the chooser is gone.
escape_closes() { # escape_closes <what> <title> <command...>
  local what=$1 title=$2; shift 2
  "$@"
  check "$what opens \"$title\"" until_true 10 chooser_up "$title" || return
  sleep 1
  xdotool key Escape
  check "one Escape closes \"$title\"" until_true 3 chooser_gone "$title"
  # A chooser left open (600 x 500, Cancel 125 px left of its right edge and 25 px above its
  # bottom) is closed with its Cancel button, so that the next one can open.
  if chooser_up "$title"; then
    local info cx cy
    info=$(xwininfo -id "$chooser")
    cx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    cy=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    xdotool mousemove $((cx + 475)) $((cy + 475)) click 1
    sleep 0.5
  fi
}
file_item() { click 418 19; sleep 0.5; click 418 "$1"; } # an item of the FILE menu at window y
escape_closes "Ctrl+Shift+S" "Save the project as" xdotool key ctrl+shift+s
escape_closes "FILE > Open..." "Open a project" file_item 58
escape_closes "FILE > Export MIDI..." "Export MIDI" file_item 146
escape_closes "the sound list's EXPORT" "Export this slot's sound" click 164 360

check "nothing was written to the documents folder ($(ls -A "$HOME/Documents" | tr '\n' ' '))" \
  test -z "$(ls -A "$HOME/Documents")"
check "the title still reads \"Tavrin 8 - Untitled\" (got $(title_of "$window"))" \
  test "$(title_of "$window")" = "Tavrin 8 - Untitled"

interrupt
check "SIGINT ends the program with exit code 0 (got $code)" test "$code" = 0
[ "$failures" -ne 0 ] && { echo "--- program output"; tail -20 "$dir/app.log"; }
finish
