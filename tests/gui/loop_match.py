#!/usr/bin/env python3
# How far apart two 16-bit WAV recordings of a looping pattern are: their 20 ms level
# envelopes are compared over one loop at every relative shift (the recordings start at any
# point of the loop), and the best shift's summed difference, relative to the first's summed
# level, is printed. With "same" exit code 1 unless it is at most 0.25; with "differ" unless
# it is at least 0.4; both recordings must sound (peak above 300) and hold two loops.
# Usage: loop_match.py <a.wav> <b.wav> <loop seconds> same|differ
import sys
import wave


def envelope(path):
    with wave.open(path, "rb") as w:
        rate, channels = w.getframerate(), w.getnchannels()
        raw = w.readframes(w.getnframes())
    s = memoryview(raw).cast("h")
    hop = rate // 50
    count = len(s) // channels
    return [max(abs(s[i * channels + c]) for i in range(k, k + hop) for c in range(channels))
            for k in range(0, count - hop + 1, hop)]


a, b = envelope(sys.argv[1]), envelope(sys.argv[2])
loop = round(float(sys.argv[3]) * 50)
if max(a, default=0) <= 300 or max(b, default=0) <= 300 or len(a) < 2 * loop or len(b) < 2 * loop:
    print("  silent or shorter than two loops")
    sys.exit(1)
# One loop of each, starting anywhere (the first every 100 ms): a busy machine drops cycles of
# the dummy server, which cuts a piece out of a recording, and some loop is whole in both.
best = min(sum(abs(a[i + k] - b[j + k]) for k in range(loop)) / max(1, sum(a[i:i + loop]))
           for i in range(0, len(a) - loop + 1, 5) for j in range(len(b) - loop + 1))
print("  loop distance %.3f" % best)
sys.exit(0 if (best <= 0.25 if sys.argv[4] == "same" else best >= 0.4) else 1)
