#!/usr/bin/env bash
# Runs every test through CTest. GUI tests get a virtual X server when there is no display.
set -euo pipefail
build=$1; jobs=${2:-$(nproc)}
cmd=(ctest --test-dir "$build" --output-on-failure -j "$jobs")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "${cmd[@]}"
fi
exec "${cmd[@]}"
