#!/usr/bin/env python3
"""How far a touched header reaches: the objects that depend on it, per library.

Reads ninja's dependency log of a build that has been built at least once
(`ninja -t deps`: the headers each object was compiled against), so it counts what a
rebuild after touching the header really recompiles. A dry run cannot be used instead:
the build's globs make ninja re-run CMake first.

    tools/rebuild_fanout.py build src/app/base/Tavrin.h
    tools/rebuild_fanout.py build src/app/base/Tavrin.h src/app/cauldron/Cauldron.h --lib tv8_app

For each header, one line per library or program of several objects: the objects that
depend on it, of its objects; the programs of one object each (benchmarks, tools) are summed
on one line. Headers are matched by their real path; a header no object uses counts 0.
"""
import argparse
import os
import re
import subprocess
import sys
from collections import defaultdict

# "CMakeFiles/tv8_app.dir/src/app/core/TavrinLife.cpp.o: #deps 412, deps mtime ... (VALID)"
OBJECT_LINE = re.compile(r"^(\S.*?): #deps \d+")
LIBRARY = re.compile(r"CMakeFiles/([^/]+)\.dir/")


def read_deps(build):
    """{object path: set of real header paths} from the build's dependency log."""
    text = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True,
                          text=True).stdout
    deps = {}
    current = None
    for line in text.splitlines():
        match = OBJECT_LINE.match(line)
        if match:
            current = deps.setdefault(match.group(1), set())
        elif line.startswith(" ") and current is not None and line.strip():
            current.add(os.path.realpath(os.path.join(build, line.strip())))
    return deps


def library_of(obj):
    match = LIBRARY.search(obj)
    return match.group(1) if match else "(other)"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="the build folder (holds .ninja_deps)")
    parser.add_argument("headers", nargs="+", help="header paths, relative to here or absolute")
    parser.add_argument("--lib", action="append", help="only these libraries (repeatable)")
    args = parser.parse_args()

    deps = read_deps(args.build)
    if not deps:
        sys.exit(f"{args.build}: no dependency log; build it first")
    totals = defaultdict(int)
    for obj in deps:
        totals[library_of(obj)] += 1
    libraries = sorted(totals) if not args.lib else args.lib

    for header in args.headers:
        path = os.path.realpath(header)
        if not os.path.exists(path):
            print(f"{header}: no such file (counted as used by none)")
        hits = defaultdict(int)
        for obj, headers in deps.items():
            if path in headers:
                hits[library_of(obj)] += 1
        print(header)
        single = [lib for lib in libraries if totals[lib] == 1 and not args.lib]
        for lib in libraries:
            if lib not in single and (args.lib or hits[lib]):
                print(f"  {lib}: {hits[lib]} of {totals[lib]}")
        if single:
            print(f"  programs of one object: {sum(hits[lib] for lib in single)} of {len(single)}")


if __name__ == "__main__":
    main()
