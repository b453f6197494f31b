#!/usr/bin/env python3
# Writes sound_text_vectors.txt: the VOICE & DELAY and CHIP MODE value texts for
# x = k / 2000, k = 0 .. 2000 (every exact half of the percent texts: 0.125, 0.375,
# 0.005 k), then the values listed in EXTRA. Per value one line
#   pct|ms|decay|hz|bit|rate|era
# with percent = round(x*100) "%" (halves to even), ms = round(2+1998*(exp(3x)-1)/(exp(3)-1))
# " ms", hz = '%g' % (8*7.5**x) " Hz" (this script), and decay = the float32 seconds
# 0.3 * 66.666664^min(x, 1) through toFixed(1) " s", bit = (16-12x).toFixed(1) with
# trailing "0" then "." cut " bit", rate = (48000*(1/12)**x/1000).toFixed(1) " k" (node).
# era = "RAW" below 0.2, "MODERN" above 0.8, else the percent text.
# Line 1: "count N fnv <FNV-1a-32 of every line plus "\n" in value order>"; then every
# 37th line and the extras as "<x> <line>" for reading a failure.
# Run: python3 gen_sound_texts.py > sound_text_vectors.txt
import json
import math
import subprocess

EXTRA = [0.404869556, 0.33, 0.3, 0.6, 0.4, 0.667, 0.55, 0.2, 0.8, 0.19999999999999998,
         0.8000000000000002, 1e-9, 0.9999999]
assert math.exp(3) - 1 == 19.085536923187668
xs = [k / 2000 for k in range(2001)] + EXTRA

NODE = r"""
const xs = JSON.parse(require('fs').readFileSync(0, 'utf8'));
const f = Math.fround;
const out = xs.map((x) => {
  const decay = f(f(0.3) * f(Math.pow(f(66.666664), Math.min(1, f(x))))).toFixed(1) + ' s';
  const bit = (16 - 12 * x).toFixed(1).replace(/0+$/, '').replace(/\.+$/, '') + ' bit';
  const rate = (48000 * (1 / 12) ** x / 1000).toFixed(1) + ' k';
  return [decay, bit, rate];
});
console.log(JSON.stringify(out));
"""
node = json.loads(subprocess.run(['node', '-e', NODE], input=json.dumps(xs), capture_output=True,
                                 text=True, check=True).stdout)


def pct(x):
    return '%d%%' % round(x * 100)


def line(x, n):
    ms = '%d ms' % round(2 + 1998 * (math.exp(3 * x) - 1) / (math.exp(3) - 1))
    hz = ('%g' % (8 * 7.5 ** x)) + ' Hz'
    era = 'RAW' if x < 0.2 else 'MODERN' if x > 0.8 else pct(x)
    return '|'.join([pct(x), ms, n[0], hz, n[1], n[2], era])


lines = [line(x, n) for x, n in zip(xs, node)]
h = 0x811c9dc5
for s in lines:
    for c in (s + '\n').encode():
        h = ((h ^ c) * 0x01000193) & 0xffffffff
print('count %d fnv %x' % (len(lines), h))
for i in range(0, 2001, 37):
    print('%r %s' % (xs[i], lines[i]))
for i in range(2001, len(xs)):
    print('%r %s' % (xs[i], lines[i]))
