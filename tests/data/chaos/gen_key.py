# Writes key_cases.txt: random note lists and the key that python's
# statistics.correlation finds for them over the 24 rotated Krumhansl-Kessler
# profiles (strictly greater wins, roots ascending, major before minor).
# statistics.correlation raises on constant input; such a key scores 0 here.
# One line per case: "p,l p,l ... | root minor score". Run: python3 gen_key.py
import math
import os
import random
import statistics

MAJ = [6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88]
MIN = [6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17]


def num(x):
    return 'NaN' if math.isnan(x) else repr(x)


def pitch(rng):
    k = rng.random()
    if k < 0.08:
        return float('nan')
    if k < 0.16:
        return rng.randint(40, 80) + rng.choice([0.5, 0.25, 0.1])
    if k < 0.2:
        return float(rng.randint(-30, -1))
    return float(rng.randint(24, 100))


def length(rng):
    k = rng.random()
    if k < 0.3:
        return rng.choice([0.05, 0.1, 0.2, 0.25])
    if k < 0.6:
        return rng.choice([0.5, 1.0, 2.0, 4.0])
    return round(rng.uniform(0, 6), 3)


def key_of(notes):
    hist = [0.0] * 12
    for p, l in notes:
        pc = math.fmod(math.fmod(p, 12) + 12, 12)
        if math.isnan(pc) or pc != math.floor(pc):
            continue
        hist[int(pc)] += max(l, 0.25)
    best = (-2.0, 0, 0)
    for root in range(12):
        for minor, prof in ((0, MAJ), (1, MIN)):
            rot = [prof[(i - root) % 12] for i in range(12)]
            try:
                r = statistics.correlation(rot, hist)
            except statistics.StatisticsError:
                r = 0.0
            if r > best[0]:
                best = (r, root, minor)
    return best


def main():
    rng = random.Random(35101)
    lines = []
    for i in range(800):
        n = 0 if i < 3 else rng.randint(1, 16)
        if i == 1:  # every class once: a constant histogram
            notes = [(60.0 + k, 1.0) for k in range(12)]
        else:
            notes = [(pitch(rng), length(rng)) for _ in range(n)]
        score, root, minor = key_of(notes)
        text = ' '.join(num(p) + ',' + num(l) for p, l in notes)
        lines.append(f'{text} | {root} {minor} {score!r}')
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'key_cases.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


main()
