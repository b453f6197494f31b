#!/bin/sh
# Fails when a stand-in library and a real library define the same strong symbol: the
# real code has landed and the stand-in file of that feature must be deleted.
# Usage: standin_symbols.sh NM STANDIN_LIB REAL_LIB...
set -eu
nm_tool=$1
standin=$2
shift 2

defined() {
    # Strong definitions only: text, data, bss and read-only data. Inline functions,
    # templates and vtables are weak and may legitimately appear in both.
    "$nm_tool" -g --defined-only -P "$@" 2>/dev/null |
        awk 'NF >= 2 && $2 ~ /^[TDBR]$/ { print $1 }' | sort -u
}

tmp=${TMPDIR:-/tmp}/tv8-standin.$$
trap 'rm -f "$tmp".a "$tmp".b' EXIT
defined "$standin" > "$tmp".a
defined "$@" > "$tmp".b
both=$(comm -12 "$tmp".a "$tmp".b)
if [ -n "$both" ]; then
    echo "defined by a stand-in and by real code (delete the stand-in):"
    echo "$both" | c++filt 2>/dev/null || echo "$both"
    exit 1
fi
echo "stand-ins: $(wc -l < "$tmp".a) symbols, none defined twice"
