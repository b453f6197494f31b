#!/usr/bin/env python3
# Finds the note onsets in a 16-bit WAV recording of the program and checks that their gaps
# repeat the given cycle (in seconds, starting anywhere in it). Prints the onset times and
# gaps; exit code 1 when there are fewer than len(cycle) + 1 gaps or a gap is off by more
# than 40 ms, but for one that may come up short (see below).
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
raw5 = [max(abs(samples[i * channels + c]) for i in range(k, min(k + hop, count)) for c in range(channels))
        for k in range(0, count - hop, hop)]
# The level at a 5 ms step is the largest sample of the last 15 ms: longer than a period of
# the bass, whose waveform would otherwise read as dips.
level = [max(raw5[max(0, k - 2):k + 1]) for k in range(len(raw5))]
top = max(level, default=0)
# A note starts where the level passes half the loudest after having been below 0.3 of it
# within the last 30 ms, at least 60 ms after the last start.
onsets = []
for k, v in enumerate(level):
    if v > 0.5 * top and k >= 6 and min(level[k - 6:k]) < 0.3 * top and \
            (not onsets or k * hop / rate - onsets[-1] > 0.06):
        onsets.append(k * hop / rate)
gaps = [b - a for a, b in zip(onsets, onsets[1:])]
print("  peak", top)
print("  onsets:", " ".join("%.3f" % t for t in onsets))
print("  gaps:", " ".join("%.3f" % g for g in gaps))
if top < 300 or len(gaps) < len(cycle) + 1:
    sys.exit(1)


# A busy machine drops cycles of the dummy server, which only shortens what the recorder
# keeps: one gap may come up to 150 ms short.
def fit(r):
    off = [g - cycle[(r + i) % len(cycle)] for i, g in enumerate(gaps)]
    bad = [d for d in off if abs(d) > 0.04]
    return not bad or (len(bad) == 1 and -0.15 <= bad[0] < 0)


fits = any(fit(r) for r in range(len(cycle)))
sys.exit(0 if fits else 1)
