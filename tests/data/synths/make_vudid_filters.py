#!/usr/bin/python3
"""Reference coefficients for the vudid engine's filters, from scipy.

Writes vudid_filters.txt:
  firwin <47 coefficients>            decimator: firwin(47, 0.45, window="blackman")
  butter <btype> <fc> <fs> b0 b1 a1   first-order Butterworth, bilinear with prewarping
"""
import numpy as np
from scipy import signal

# The high-pass cut-offs of a few "hpf" settings and ladder cut-offs across
# the range, at the oversampled rates of 44.1 and 48 kHz.
HP = [17.0, 96.5, 401.5, 1362.0, 2687.0]
LP = [20.0, 440.0, 5000.0, 19000.0, 39690.0, 43200.0]

with open("vudid_filters.txt", "w") as out:
    h = signal.firwin(47, 0.45, window="blackman")
    out.write("firwin " + " ".join(repr(float(x)) for x in h) + "\n")
    for fs in (88200.0, 96000.0):
        for btype, fcs in (("highpass", HP), ("lowpass", LP)):
            for fc in fcs:
                if fc >= 0.45 * fs + 1e-9:
                    continue
                b, a = signal.butter(1, fc, btype=btype, fs=fs)
                out.write("butter %s %r %r %r %r %r\n" % (btype, fc, fs, float(b[0]), float(b[1]), float(a[1])))
