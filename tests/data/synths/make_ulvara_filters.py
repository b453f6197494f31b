#!/usr/bin/python3
"""Reference coefficients for the ulvara voice's two fixed filters.

smoothing: the output smoothing low-pass, a second-order Butterworth with its
cut-off at 0.390625 of the output rate, designed at the doubled voice rate
(normalised cut-off 0.390625 of that rate's Nyquist), as b0 b1 b2 a1 a2.
decimation: the 47-tap Blackman-windowed sinc low-pass with cut-off at 0.45 of
the output rate (0.45 of the doubled rate's Nyquist), scaled to unit DC gain.

Run: /usr/bin/python3 make_ulvara_filters.py > ulvara_filters.txt
"""
import scipy.signal as sig

b, a = sig.butter(2, 0.390625)
print("smoothing", " ".join(repr(float(x)) for x in (b[0] / a[0], b[1] / a[0], b[2] / a[0], a[1] / a[0], a[2] / a[0])))
taps = sig.firwin(47, 0.45, window="blackman")
print("decimation", " ".join(repr(float(x)) for x in taps))
