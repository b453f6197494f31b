#!/usr/bin/env python3
"""Fails when a file includes a folder of a layer above its own.

The layers, lowest first: model, audio, synths; then the JUCE-free sounds, chaos and midi, with
project above sounds (a project carries sound presets); app (the hub); the style files; gui;
the views and the self-test; the art generator. A folder may include itself and every folder below
it here, and nothing else of src/; cmake/Tv8Core.cmake links the libraries in the same order.
Files in tests/<folder> are held to the rule of src/<folder> (and may use tests/support), so a
folder's test program needs only its own library. A folder missing from the table fails too.
Inside a layer listed in RANKS, the sub-folders are in order too: a file under
src/<layer>/<folder>/ includes of its own layer only its folder and the folders ranked below it.
Some sub-folders are held to fewer layers than their own (NARROW): the generator's maths in
src/app/genmath includes, of src/, only itself, model and chaos.
In src/app only the files and the owner's folder include the owner's header, app/base/Tavrin.h,
and only they name the owner's class: a feature holding a forward-declared Tavrin& could call
every feature above it from code defined in the owner's folder, which no include shows. The
conductor, in the owner's folder, is given what it plays by name and is held to the same rule.
Usage: check_layers.py REPOSITORY"""
import os
import re
import sys

# Each folder and the folders directly below it.
BELOW = {
    "model": [],
    "audio": ["model"],
    "synths": ["audio"],
    "sounds": ["synths"],
    "chaos": ["synths"],
    "midi": ["synths"],
    "project": ["sounds"],
    "app": ["project", "chaos", "midi"],
    "styles": ["app"],
    "gui": ["styles", "selftest"],  # one library: the program's views and its self-test
    "selftest": ["gui"],
    "resources": ["gui"],
}
# Test folders with no source folder of their own.
TEST_BELOW = {
    "support": ["app"],    # the allocation counter, and the hub's test ports
    "midi_juce": ["app"],  # juce::MidiFile reading the hub's MIDI files
    "tools": ["app"],      # the development tools' helpers
    "data": [],            # the reference files' writers
}
# The sub-folders of a layer, lowest first. A layer not listed here is not ordered inside; a
# sub-folder of a listed layer that is missing from its list fails.
RANKS = {
    # The look; the GUI context and the section base; the controls; the project's files; the
    # sections; the main view that holds them; the program that makes the view.
    "gui": ["look", "base", "widgets", "files", "sections", "page", "shell"],
    # The generator's maths, which needs nothing of the hub (NARROW below); the hub's header and
    # what every feature uses (the port, the loop, the slots, the knob registry); the features,
    # each above those it plays or edits through; the owner that makes the hub and its features
    # and defines what plays or refreshes them all.
    "app": ["genmath", "base", "transport", "slots", "input", "preview", "drums", "automation",
            "edit", "sets", "twist", "lens", "cauldron", "gen", "files", "core"],
}
# Sub-folders held to a narrower set of folders than their layer's: a file under the key includes,
# of src/, only its own sub-folder and the folders listed (not what those folders may include).
NARROW = {
    # The generator's maths is a library of pure functions of the idea, the mood and a seed: it
    # reads patterns and the pattern tools, never the hub, the sounds or the engines.
    "app/genmath": {"model", "chaos"},
}
# The hub's owner, which sees every feature: inside src/app only the folders here include its
# header. The features below reach the hub through app/base/Hub.h and are given the features
# they call, so that a change to the owner rebuilds only these and the views.
OWNER = "app/base/Tavrin.h"
OWNER_MAY = {"files", "core"}
# Files in those folders that are given their collaborators instead of the owner.
OWNER_NOT = {"app/core/Conductor.h", "app/core/Conductor.cpp"}
# The owner's class named as a type: a forward declaration, a reference or a pointer.
OWNER_TYPE = re.compile(r'\bclass\s+Tavrin\s*;|\bTavrin\s*[&*]')
SOURCE = (".h", ".hpp", ".cpp", ".inc")
INCLUDE = re.compile(r'\s*#\s*include\s+"([A-Za-z_]+)/')


def reachable(folder, table):
    seen, todo = {folder}, [folder]
    while todo:
        for below in table[todo.pop()]:
            if below not in seen:
                seen.add(below)
                todo.append(below)
    return seen


def check(root, tree, table, extra):
    bad = []
    base = os.path.join(root, tree)
    for folder in sorted(os.listdir(base)):
        path = os.path.join(base, folder)
        if not os.path.isdir(path):
            continue
        files = [os.path.join(d, f) for d, _, fs in os.walk(path) for f in fs if f.endswith(SOURCE)]
        if not files:
            continue
        if folder not in table:
            bad.append(f"{tree}/{folder}: not in the layer table of {os.path.basename(__file__)}")
            continue
        allowed = reachable(folder, table) | extra
        for p in sorted(files):
            with open(p, errors="replace") as f:
                for n, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m and m.group(1) in table and m.group(1) not in allowed:
                        bad.append(f"{os.path.relpath(p, root)}:{n}: includes {m.group(1)}/, above "
                                   f"{folder}'s layer (it may include {', '.join(sorted(allowed))})")
    return bad


def check_ranks(root, layer, ranks):
    bad = []
    base = os.path.join(root, "src", layer)
    inside = re.compile(r'\s*#\s*include\s+"' + layer + r'/([A-Za-z_]+)/')
    for folder in sorted(os.listdir(base)):
        path = os.path.join(base, folder)
        if not os.path.isdir(path):
            continue
        if folder not in ranks:
            bad.append(f"src/{layer}/{folder}: not in the ranks of {layer} in {os.path.basename(__file__)}")
            continue
        allowed = ranks[:ranks.index(folder) + 1]
        files = [os.path.join(d, f) for d, _, fs in os.walk(path) for f in fs if f.endswith(SOURCE)]
        for p in sorted(files):
            with open(p, errors="replace") as f:
                for n, line in enumerate(f, 1):
                    m = inside.match(line)
                    if not m or m.group(1) in allowed:
                        continue
                    bad.append(f"{os.path.relpath(p, root)}:{n}: includes {layer}/{m.group(1)}/, above "
                               f"{layer}/{folder} (it may include {', '.join(layer + '/' + a for a in allowed)})")
    return bad


def check_narrow(root, narrow):
    bad = []
    for sub, allowed in sorted(narrow.items()):
        path = os.path.join(root, "src", sub)
        files = [os.path.join(d, f) for d, _, fs in os.walk(path) for f in fs if f.endswith(SOURCE)]
        if not files:
            bad.append(f"src/{sub}: in NARROW of {os.path.basename(__file__)} but holds no source file")
        for p in sorted(files):
            with open(p, errors="replace") as f:
                for n, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or m.group(1) not in BELOW or m.group(1) in allowed:
                        continue
                    if re.match(r'\s*#\s*include\s+"' + re.escape(sub) + '/', line):
                        continue
                    bad.append(f"{os.path.relpath(p, root)}:{n}: includes {m.group(1)}/, but src/{sub} "
                               f"includes only itself and {', '.join(sorted(allowed))}")
    return bad


def check_owner(root):
    bad = []
    base = os.path.join(root, "src", "app")
    held = []
    for folder in sorted(os.listdir(base)):
        path = os.path.join(base, folder)
        if os.path.isdir(path) and folder not in OWNER_MAY:
            held += [os.path.join(d, f) for d, _, fs in os.walk(path) for f in fs if f.endswith(SOURCE)]
    for name in sorted(OWNER_NOT):
        p = os.path.join(root, "src", name)
        if os.path.exists(p):
            held.append(p)
        else:
            bad.append(f"src/{name}: in OWNER_NOT of {os.path.basename(__file__)} but missing")
    include = re.compile(r'\s*#\s*include\s+"' + re.escape(OWNER) + '"')
    folders = "app/" + " and app/".join(sorted(OWNER_MAY))
    for p in sorted(held):
        rel = os.path.relpath(p, root)
        given = rel[len("src/"):] in OWNER_NOT
        who = f"which this file of {folders} may not" if given else f"which only {folders} may"
        with open(p, errors="replace") as f:
            for n, line in enumerate(f, 1):
                if include.match(line):
                    bad.append(f"{rel}:{n}: includes {OWNER}, {who} (use app/base/Hub.h and the "
                               f"features this one is given)")
                elif OWNER_TYPE.search(line.split("//")[0]):
                    bad.append(f"{rel}:{n}: names the owner's class Tavrin, {who} (be given the "
                               f"features this one calls, by name)")
    return bad


def main():
    root = sys.argv[1]
    bad = check(root, "src", BELOW, set())
    for layer, ranks in RANKS.items():
        bad += check_ranks(root, layer, ranks)
    bad += check_narrow(root, NARROW)
    bad += check_owner(root)
    bad += check(root, "tests", {**BELOW, **TEST_BELOW}, {"support"})
    for b in bad:
        print(b)
    if bad:
        print(f"{len(bad)} line(s) out of the layer order")
        return 1
    print("no file includes a layer above its own, nor a folder ranked above its own")
    return 0


if __name__ == "__main__":
    sys.exit(main())
