#!/usr/bin/env bash
# tools/screenshots.sh on this build, into a scratch folder: it ends without a failure and
# writes the four pictures the README shows, each a non-empty PNG of the window's size as the
# script measured the window. What the pictures show is not checked.
# Usage: screenshots_check.sh <build folder> <scratch folder>. Exit 77: a tool is missing.
set -uo pipefail
script=$(dirname "$(readlink -f "$0")")/../../tools/screenshots.sh
build=$1
work=$2
command -v identify >/dev/null || { echo "skipped: identify is not installed (scripts/install-deps.sh)"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
"$script" "$build" "$work/images" | tee "$work/log"
code=${PIPESTATUS[0]}
[ "$code" = 77 ] && exit 77

failures=0
check() { # check <description> <command...>
  local what=$1; shift
  if "$@"; then echo "ok:   $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
check "the script ends with exit code 0 (got $code)" test "$code" = 0
size=$(sed -n 's/^window \([0-9]*x[0-9]*\)$/\1/p' "$work/log")
# The view is 917 px wide; no window manager, so the window is the view.
check "the script names the window's size (got ${size:-nothing})" test "${size%x*}" = 917
for name in main twist cauldron generator; do
  f=$work/images/$name.png
  got=$(identify -format '%m %wx%h' "$f" 2>/dev/null)
  check "$name.png is a PNG of the window's size $size (got ${got:-no picture})" test "$got" = "PNG $size"
  check "$name.png is not empty" test -s "$f"
done
exit "$failures"
