#!/usr/bin/python3
"""Reference values of the slot delay-time scale, from numpy's closed form.

Writes delay_scale.txt:
  ms <t> <2 + 1998 (e^(3t) - 1) / (e^3 - 1)>        over a sweep of t in 0..1
  time <ms> <ln((ms - 2) (e^3 - 1) / 1998 + 1) / 3>  over a sweep of ms in 2..2000
"""
import numpy as np

K = np.expm1(np.float64(3.0))

with open("delay_scale.txt", "w") as out:
    for t in np.linspace(0.0, 1.0, 41):
        ms = 2.0 + 1998.0 * np.expm1(3.0 * t) / K
        out.write("ms %r %r\n" % (float(t), float(ms)))
    for ms in np.concatenate([np.linspace(2.0, 2000.0, 37), [2.5, 31.25, 250.0, 375.0, 1999.9]]):
        t = np.log1p((ms - 2.0) * K / 1998.0) / 3.0
        out.write("time %r %r\n" % (float(ms), float(t)))
