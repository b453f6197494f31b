#!/usr/bin/env python3
# Writes idea.tavrin, the small project the gen_idea tool's smoke test reads: a two-bar
# idea in C minor (a bass line in slot 1, chords in slot 2, BD and SD hits), everything
# else left to the reader's defaults. Run from this folder: python3 gen_idea_fixture.py
import json


def pattern(notes=None, drums=None, next_=1):
    p = {"start": 1, "length": 16, "direction": 3, "next": next_}
    if notes is not None:
        p["part"] = {"notes": [{"s": s, "l": l, "p": pitch, "v": v} for s, l, pitch, v in notes]}
    if drums:
        p["drums"] = {
            k: {"pattern": [i in hits for i in range(16)], "velocity": [1] * 16}
            for k, hits in drums.items()
        }
    return p


# Patterns 1 and 2 chain into each other, so the song is the two bars.
bass = [pattern([(0, 4, 36, 0.9), (8, 2, 43, 0.7), (12, 4, 39, 0.8)], next_=2),
        pattern([(0, 4, 44, 0.9), (8, 4, 43, 0.8)])]
for p, d in zip(bass, [{"BD": [0, 8], "SD": [4, 12]}, {"BD": [0, 6, 8], "SD": [4, 12]}]):
    p["drums"] = pattern(drums=d)["drums"]
chords = [pattern([(0, 16, n, 0.6) for n in (60, 63, 67)], next_=2),
          pattern([(0, 8, n, 0.6) for n in (56, 60, 63)] + [(8, 8, n, 0.6) for n in (55, 59, 62)])]

def sixteen(first):
    return first + [pattern(next_=i + 1) for i in range(len(first), 16)]


slots = [{"sets": {"original": sixteen(p)}} for p in (bass, chords, [], [])]
doc = {"format": "tavrin8-project", "version": 1, "music": {"chain": True, "loop": {"from": 1, "to": 2},
                                                             "slots": slots}}
with open("idea.tavrin", "w") as f:
    f.write(json.dumps(doc, separators=(",", ":")))
