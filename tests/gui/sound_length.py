#!/usr/bin/env python3
# How long each 16-bit WAV recording sounds: from the first to the last 5 ms window whose
# RMS is above a hundredth (-40 dB) of the recording's loudest window. Prints the lengths in
# seconds; with a ratio, exit code 1 unless the second file sounds at least that many times
# as long as the first (and each sounds at all).
# Usage: sound_length.py <a.wav> <b.wav> [ratio]
import math
import sys
import wave


def length(path):
    with wave.open(path, "rb") as w:
        rate, channels = w.getframerate(), w.getnchannels()
        raw = w.readframes(w.getnframes())
    s = memoryview(raw).cast("h")
    hop = rate // 200
    count = len(s) // channels
    rms = [math.sqrt(sum(s[i * channels] ** 2 for i in range(k, k + hop)) / hop) for k in range(0, count - hop, hop)]
    top = max(rms, default=0)
    loud = [k for k, v in enumerate(rms) if v > 0.01 * top]
    return top, ((loud[-1] - loud[0] + 1) * hop / rate if loud else 0.0)


(ta, la), (tb, lb) = length(sys.argv[1]), length(sys.argv[2])
print("  lengths %.3f s, %.3f s (RMS peaks %.0f, %.0f)" % (la, lb, ta, tb))
if len(sys.argv) > 3:
    sys.exit(0 if ta > 100 and tb > 100 and lb >= float(sys.argv[3]) * la else 1)
