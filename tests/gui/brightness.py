#!/usr/bin/env python3
# How bright two 16-bit WAV recordings are: the energy of the first difference of the
# samples over the energy of the samples, which a square or stepped wave raises far above a
# smooth one. Prints both; with a ratio, exit code 1 unless the second is at least that many
# times the first (and each sounds at all).
# Usage: brightness.py <a.wav> <b.wav> [ratio]
import sys
import wave


def brightness(path):
    with wave.open(path, "rb") as w:
        channels = w.getnchannels()
        raw = w.readframes(w.getnframes())
    s = memoryview(raw).cast("h")
    x = [s[i] for i in range(0, len(s) - channels + 1, channels)]
    energy = sum(v * v for v in x)
    change = sum((b - a) ** 2 for a, b in zip(x, x[1:]))
    return max((abs(v) for v in x), default=0), change / energy if energy else 0.0


(pa, ba), (pb, bb) = brightness(sys.argv[1]), brightness(sys.argv[2])
print("  brightness %.3g, %.3g (peaks %d, %d)" % (ba, bb, pa, pb))
if len(sys.argv) > 3:
    sys.exit(0 if pa > 300 and pb > 300 and bb >= float(sys.argv[3]) * ba else 1)
