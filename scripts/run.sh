#!/usr/bin/env bash
# Starts the program; without a display it runs inside a virtual X server so it still comes up.
set -euo pipefail
exe=$1; shift
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  echo "No display: running Tavrin 8 inside Xvfb (Ctrl+C to stop)."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$exe" "$@"
fi
exec "$exe" "$@"
