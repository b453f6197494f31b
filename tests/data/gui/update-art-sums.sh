#!/bin/sh
# Rewrites art-sums.txt (SHA-256 of the decoded pixels of every generated picture)
# from a GUI build's test program. Run it after changing the art on purpose.
# Usage: tests/data/gui/update-art-sums.sh [build folder, default build]
set -e
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
TV8_WRITE_ART_SUMS="$here/art-sums.txt" "$build/tests/tv8_tests_gui" \
    --gtest_filter=Pictures.GeneratedArtMatchesItsCommittedSums
