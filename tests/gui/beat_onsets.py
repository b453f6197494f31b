#!/usr/bin/env python3
# Finds the bass-drum onsets in a 16-bit WAV recording of the program and checks that they
# come every 0.5 s (quarter notes at 120 BPM). Prints the onset times; exit code 1 when
# fewer than four onsets are found, the median interval is off by more than 15 ms or one
# interval by more than 40 ms. The dummy JACK server drops cycles on a busy machine, and
# the recorder loses them, so single intervals wander by a few periods.
import math
import sys
import wave

path = sys.argv[1]
with wave.open(path, "rb") as w:
    rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
    raw = w.readframes(w.getnframes())
if width != 2:
    sys.exit("expected 16-bit samples")
count = len(raw) // (2 * channels)
samples = memoryview(raw).cast("h")
mono = [sum(samples[i * channels + c] for c in range(channels)) / (32768.0 * channels) for i in range(count)]

# Two one-pole low-passes at 150 Hz leave the kick and drop the hats and snare's noise.
a = math.exp(-2 * math.pi * 150 / rate)
for _ in range(2):
    y = 0.0
    for i, x in enumerate(mono):
        y = (1 - a) * x + a * y
        mono[i] = y

hop = rate // 1000  # 1 ms
energy = [sum(v * v for v in mono[i:i + hop]) / hop for i in range(0, count - hop, hop)]
top = max(energy) if energy else 0.0
# A hit: a loud millisecond after 30 to 100 ms of near silence, at most one per 0.2 s. Its
# onset is where it first passes a fifth of its own peak, so that a bass drum under a snare
# (louder) and one alone are timed alike.
onsets = []
for k, e in enumerate(energy):
    t = k * hop / rate
    before = energy[max(0, k - 100):max(0, k - 30)]
    if e > 0.3 * top and len(before) == 70 and max(before) < 0.1 * top and \
            (not onsets or t - onsets[-1] > 0.2):
        peak = max(energy[k:k + 50])
        j = max(0, k - 30)
        while energy[j] < 0.2 * peak:
            j += 1
        onsets.append(j * hop / rate)

print("onsets:", " ".join("%.3f" % t for t in onsets))
gaps = [b - a for a, b in zip(onsets, onsets[1:])]
print("gaps:", " ".join("%.3f" % g for g in gaps))
median = sorted(gaps)[len(gaps) // 2] if gaps else 0.0
if top == 0.0 or len(onsets) < 4 or abs(median - 0.5) > 0.015 or any(abs(g - 0.5) > 0.04 for g in gaps):
    sys.exit(1)
