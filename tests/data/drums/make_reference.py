#!/usr/bin/env python3
"""Writes independent renders of single FM and chip drum hits, computed from
the voice descriptions with Python's doubles, for comparison with the C++
processors. Run from this folder: python3 make_reference.py"""
import math
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


SR = 48000.0
LN1000 = 6.907755


class Svf:
    def __init__(self):
        self.s1 = self.s2 = self.g = self.k = self.a = self.hp = self.bp = 0.0

    def set(self, cutoff, q, sr):
        self.g = math.tan(math.pi * min(0.45 * sr, max(10.0, cutoff)) / sr)
        self.k = 1.0 / max(0.1, q)
        self.a = 1.0 / ((self.k + self.g) * self.g + 1.0)

    def tick(self, x):
        self.hp = (x - (self.k + self.g) * self.s1 - self.s2) * self.a
        self.bp = self.s1 + self.g * self.hp
        lp = self.s2 + self.g * self.bp
        self.s1 = self.bp + self.g * self.hp
        self.s2 = lp + self.g * self.bp
        return self.hp


def fm_hit(p, r, n):
    sr = SR
    amp_c = math.exp(-LN1000 / (max(0.005, p['ampDec']) * sr))
    fm_c = math.exp(-LN1000 / (max(0.001, p['fmDec']) * sr))
    pit_c = math.exp(-1.0 / (max(0.0005, p['pTime']) * sr))
    noi_c = math.exp(-LN1000 / (max(0.002, p['noiseDec']) * sr))
    amp = fml = pit = noi = 1.0
    attack, astep = 0.0, 1.0 / (0.0004 * sr)
    nf = Svf(); nf.set(p['noiseCut'], p['noiseQ'], sr)
    of = Svf(); of.set(p['hpCut'], 1 / 1.4144271570014144, sr)
    of.k = 1.4144271570014144
    of.a = 1.0 / ((of.k + of.g) * of.g + 1.0)
    dg = p['drive'] ** 2 * 24 + 1
    dn = 1.0 / math.tanh(dg)
    silence = 0.0001 / dg
    fba = p['fb'] ** 2 * 2.6
    algo, warp = p['algo'], p['warp']
    if algo == 3:
        hold_len = math.floor(warp ** 2 * 40) + 1
        levels = 2.0 ** (13 - 10 * warp) if warp > 0.001 else 0.0
    else:
        hold_len, levels = 1, 0.0
    spacing = max(1.0, math.floor(p['burstGap'] * sr + 0.5))
    blen = int(p['bursts']) * spacing
    blevel, bcoef = 0.0, math.exp(-LN1000 / (sr * 0.009))
    state = int(r * 4294967295) or 1
    ph1 = ph2 = ph3 = fb1 = fb2 = held = 0.0
    hold_count = 0.0
    count = 0.0
    out = []
    for i in range(n):
        m = 2.0 ** (pit * p['pEnv'] / 12)
        pit *= pit_c
        fc = m * p['freq']
        ph1 = (ph1 + fc / sr) % 1.0
        ph2 = (ph2 + fc * p['ratio'] / sr) % 1.0
        ph3 = (ph3 + fc * p['stackRatio'] * p['ratio'] / sr) % 1.0
        state ^= (state << 13) & 0xffffffff
        state ^= state >> 17
        state ^= (state << 5) & 0xffffffff
        nz = state / 2147483648.0 - 1
        J = fml * p['index']
        F = 0.5 * fba * (fb1 + fb2)
        tp = 2 * math.pi
        if algo == 0:
            o3 = math.sin(tp * ph3 + F); fb2, fb1 = fb1, o3
            o2 = math.sin(tp * ph2 + o3 * 0.5 * J)
            o = math.sin(tp * ph1 + o2 * J)
        elif algo == 2:
            o3 = math.sin(tp * ph3 + F); fb2, fb1 = fb1, o3
            o2 = math.sin(tp * ph2 + o3 * 0.7 * J)
            o1 = math.sin(tp * ph1 + 0.35 * J * o2)
            o = 0.2 * o1 + 1.2 * o2 * o1
        else:
            m2 = math.sin(tp * ph2); m3 = math.sin(tp * ph3)
            o = math.sin(tp * ph1 + (0.75 * m3 + m2) * J + 2 * fml * p['noise'] * nz + F)
            fb2, fb1 = fb1, o
        if algo != 3 and warp > 0.0005:
            o = math.sin(o * (7 * warp + 1) * 1.5707963) * warp + (1 - warp) * o
        nf.tick(nz)
        w = nf.hp if p['noiseMode'] == 1 else nf.bp
        if count < blen:
            e = 1.0 if count % spacing == 0 else blevel
            blevel = e * bcoef
        else:
            e = noi
            noi *= noi_c
        count += 1
        s = e * w * (p['noiseGain'] * p['noise']) + o * amp * (1 - 0.55 * p['noise'])
        amp *= amp_c
        fml *= fm_c
        if attack < 1:
            s *= attack
            attack += astep
        if algo == 3:
            if hold_count <= 0:
                held, hold_count = s, hold_len
            else:
                s = held
            hold_count -= 1
            if levels:
                s = math.floor(s * levels + 0.5) / levels
        y = math.tanh(s * dg) * dn
        y = of.tick(y)
        out.append(f32(y * p['gain']))
        if silence > amp and silence > noi:
            break
    return out + [0.0] * (n - len(out))


TYPES = [(0.28, 6, 0.035, 0, 0), (0.2, 1, 0.03, 9000, 0), (0.3, 1.2, 0.06, 0, 0),
         (0.045, 0, 1, 0, 0), (0.22, 0, 1, 7000, 0), (0.045, 0, 1, 22000, 1),
         (0.32, 0, 1, 22000, 1), (1.1, 0, 1, 16000, 0), (0.7, 0, 1, 26000, 1)]


def chip_hit(t, pitch, tone, decay, gain, n):
    L, X, Y, clock, short = TYPES[t]
    age = countdown = phase = 0.0
    rate = clock * tone
    nclock = 0.0
    reg, nout, active = 1, 1, True
    freq = vol = 0.0

    def frame():
        nonlocal freq, vol, active, countdown
        ln = max(0.01, L * decay)
        freq = pitch * (1 + X * math.exp(-age / Y))
        r = 1 - age / ln
        if t in (0, 2):
            r = max(r, 0.0) ** 1.3
        elif t == 4 and age < 0.03:
            r = 1 - math.fmod(age, 0.01) / 0.012
        vol = 0.0 if r < 0 else math.floor(min(r, 1.0) * 15 + 0.5) / 15
        if age > ln:
            active = False
        countdown += SR / 240

    frame()
    out = []
    for i in range(n):
        if not active:
            out.append(0.0); continue
        if countdown <= 0:
            frame()
            if not active:
                out.append(0.0); continue
        age += 1 / SR
        countdown -= 1
        if rate > 0:
            nclock += rate / SR
            shifted = False
            while nclock >= 1:
                nclock -= 1
                bit = ((reg >> (6 if short else 1)) ^ reg) & 1
                reg = (reg >> 1) | (bit << 14)
                shifted = True
            if shifted:
                nout = 1 if reg & 1 else -1
        phase = (phase + freq / SR) % 1.0
        s = int(phase * 32) & 31
        v = s if s < 16 else s ^ 31
        tri = v / 7.5 - 1
        w = [lambda: tri + (0.5 * nout if age < 0.006 else 0),
             lambda: 0.7 * nout + (tri * (1 - age / 0.05) * 0.6 if age < 0.05 else 0),
             lambda: tri,
             lambda: 1.0 if phase < 0.25 else -1.0,
             lambda: nout, lambda: nout, lambda: nout, lambda: nout,
             lambda: 0.6 * nout + (0.3 if phase < 0.125 else -0.3)][t]()
        out.append(f32(w * vol * gain))
    return out


FM_CASES = [
    dict(algo=0, freq=55, stackRatio=2, ratio=1, pEnv=30, pTime=0.03, index=4, fmDec=0.04, fb=0.3,
         warp=0, noise=0.2, noiseMode=0, noiseCut=2600, noiseQ=0.8, noiseDec=0.03, noiseGain=1.6,
         ampDec=0.3, drive=0.3, hpCut=20, bursts=0, burstGap=0, gain=1.1),
    dict(algo=1, freq=176, stackRatio=1.6, ratio=2.37, pEnv=10, pTime=0.02, index=5, fmDec=0.08, fb=0.25,
         warp=0.08, noise=0.55, noiseMode=1, noiseCut=1700, noiseQ=0.7, noiseDec=0.18, noiseGain=1.3,
         ampDec=0.22, drive=0.25, hpCut=90, bursts=0, burstGap=0, gain=0.9),
    dict(algo=2, freq=310, stackRatio=1.7321, ratio=2.83, pEnv=0, pTime=0.01, index=6, fmDec=0.9, fb=0.45,
         warp=0.12, noise=0.3, noiseMode=1, noiseCut=4800, noiseQ=0.7, noiseDec=1.2, noiseGain=1.1,
         ampDec=1.4, drive=0.1, hpCut=1600, bursts=0, burstGap=0, gain=0.75),
    dict(algo=3, freq=640, stackRatio=1.33, ratio=1.91, pEnv=0, pTime=0.01, index=2, fmDec=0.02, fb=0.35,
         warp=0.4, noise=0.8, noiseMode=0, noiseCut=1500, noiseQ=0.8, noiseDec=0.18, noiseGain=3.6,
         ampDec=0.18, drive=0.3, hpCut=300, bursts=3, burstGap=0.011, gain=0.7),
]
FM_RANDOM = 0.6180339887
FM_FRAMES = 2048

CHIP_CASES = [(0, 52, 1, 1, 0.9), (1, 190, 1.2, 0.7, 0.55), (4, 1000, 1, 1, 0.5),
              (5, 1000, 0.8, 1, 0.35), (8, 2600, 1, 1, 0.3)]
CHIP_FRAMES = 2048

with open('fm_reference.txt', 'w') as f:
    f.write('# one line per case: the hit parameters, then %d samples\n' % FM_FRAMES)
    for c in FM_CASES:
        keys = ['algo', 'freq', 'stackRatio', 'ratio', 'pEnv', 'pTime', 'index', 'fmDec', 'fb', 'warp',
                'noise', 'noiseMode', 'noiseCut', 'noiseQ', 'noiseDec', 'noiseGain', 'ampDec', 'drive',
                'hpCut', 'bursts', 'burstGap', 'gain']
        vals = [repr(float(c[k])) for k in keys]
        f.write(' '.join(vals) + ' ' + ' '.join('%.9g' % x for x in fm_hit(c, FM_RANDOM, FM_FRAMES)) + '\n')

with open('chip_reference.txt', 'w') as f:
    f.write('# one line per case: type pitch tone decay gain, then %d samples\n' % CHIP_FRAMES)
    for c in CHIP_CASES:
        f.write(' '.join(repr(float(x)) for x in c) + ' ' +
                ' '.join('%.9g' % x for x in chip_hit(c[0], c[1], c[2], c[3], c[4], CHIP_FRAMES)) + '\n')
