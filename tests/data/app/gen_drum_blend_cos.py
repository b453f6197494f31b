# The system cosine (glibc's) of blend x pi x 0.5 for blends around the one where it crosses
# 0.001, for tests/app/drums/DrumsDispatchTest.cpp.
# Run: python3 gen_drum_blend_cos.py > drum_blend_cos.txt
# Each line: blend and cosine as hexadecimal floats.
import math

def cos_of(b):
    return math.cos(b * 3.141592653589793 * 0.5)

lo, hi = 0.5, 1.0
while math.nextafter(lo, 2) != hi:
    mid = (lo + hi) / 2
    if cos_of(mid) > 0.001:
        lo = mid
    else:
        hi = mid
b = lo
for _ in range(31):
    b = math.nextafter(b, 0)
for _ in range(64):
    print(b.hex(), cos_of(b).hex())
    b = math.nextafter(b, 2)
