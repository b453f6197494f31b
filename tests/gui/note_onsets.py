#!/usr/bin/env python3
# Finds the note onsets in a 16-bit WAV recording of the program, where the notes stand apart
# with silence between them, and checks that their gaps repeat the given cycle (in seconds,
# starting anywhere in it). Prints the onset times and gaps; exit code 1 when there are fewer
# than len(cycle) + 1 gaps or one gap is off by more than 40 ms (the dummy JACK server drops
# cycles on a busy machine, and the recorder loses them).
# Usage: note_onsets.py <file.wav> <gap>...
import sys
import wave

path, cycle = sys.argv[1], [float(v) for v in sys.argv[2:]]
with wave.open(path, "rb") as w:
    rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
    raw = w.readframes(w.getnframes())
if width != 2:
    sys.exit("expected 16-bit samples")
samples = memoryview(raw).cast("h")
count = len(samples) // channels
hop = rate // 200  # 5 ms
level = [max(abs(samples[i * channels + c]) for i in range(k, min(k + hop, count)) for c in range(channels))
         for k in range(0, count - hop, hop)]
top = max(level, default=0)
# A note: the first frame above a twentieth of the loudest after 50 ms below it, reaching a
# fifth of the loudest within 30 ms.
onsets = []
for k, v in enumerate(level):
    if v >= 0.05 * top and k >= 10 and max(level[k - 10:k]) < 0.05 * top and max(level[k:k + 6]) > 0.2 * top:
        onsets.append(k * hop / rate)
gaps = [b - a for a, b in zip(onsets, onsets[1:])]
print("  peak", top)
print("  onsets:", " ".join("%.3f" % t for t in onsets))
print("  gaps:", " ".join("%.3f" % g for g in gaps))
if top < 300 or len(gaps) < len(cycle) + 1:
    sys.exit(1)
fits = any(all(abs(g - cycle[(r + i) % len(cycle)]) <= 0.04 for i, g in enumerate(gaps)) for r in range(len(cycle)))
sys.exit(0 if fits else 1)
