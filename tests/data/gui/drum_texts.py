#!/usr/bin/env python3
# Writes drum_texts.txt: the drum section's knob value texts as Python computes them, for
# DrumSectionTest. One line per case: kind, the value as a hex float, the expected text.
# Whole numbers round halves to even (Python's round on the double product); decimal texts
# round the exact value of the double half away from zero, and "-0.0" loses its sign.
# Run: python3 drum_texts.py > drum_texts.txt
from decimal import Decimal, ROUND_HALF_UP


def whole(x):
    return str(int(round(x)))


def fixed(x, d):
    q = Decimal(x).quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_UP)
    s = format(q, 'f')
    if q == 0 and s.startswith('-'):
        s = s[1:]
    return s


def percent(v):
    return whole(v * 100) + ' %'


def time(v):
    return whole(v * 1000) + ' ms' if v < 1 else fixed(v, 2) + ' s'


def tune(v):
    return ('+' if v > 0 else '') + fixed(v, 1) + ' st'


def ratio(v):
    return 'x ' + fixed(v, 2)


def penv(v):
    return '+' + whole(v) + ' st'


def blend(v):
    return 'A' + whole((1 - v) * 100) + ' F' + whole(v * 100)


cases = {
    # Eighths give exact halves of a percent (0.125 -> 12.5); hundredths-and-a-half do not.
    'percent': [i / 8 for i in range(0, 9)] + [i / 200 for i in range(0, 201)] + [0.005, 0.015, 0.025, 0.995],
    'time': [i / 2000 for i in range(2, 40)] + [0.0025, 0.0125, 0.4995, 0.9994, 0.9995, 0.9999]
            + [1 + i / 400 for i in range(0, 1200, 7)] + [1.005, 1.015, 1.125, 2.675, 3.999],
    'tune': [i / 4 for i in range(-96, 97)] + [0.05, 0.15, 0.25, -0.05, -0.04, 0.04, -0.25, 12.35, -23.95],
    'ratio': [0.25 + i / 64 for i in range(0, 750, 5)] + [1.005, 1.125, 2.675, 0.255, 11.995],
    'penv': [i / 2 for i in range(0, 121)] + [0.49, 2.5000001],
    'blend': [i / 8 for i in range(0, 9)] + [i / 100 for i in range(0, 101, 3)] + [0.005, 0.505],
}
funcs = {'percent': percent, 'time': time, 'tune': tune, 'ratio': ratio, 'penv': penv, 'blend': blend}
for kind, values in cases.items():
    for v in values:
        print(f'{kind}\t{float(v).hex()}\t{funcs[kind](v)}')
