#!/usr/bin/python3
# Writes cc_lines.txt: the controller report of one slot with the two fixed knobs and 48
# others (47 registered, the last one unknown to the registry), worked out here from the
# export's rules and formatted with Python's % operator. The test builds the same registry:
# "knobNN" for NN = 01..47, registered in descending order, labelled "KNOB NN" in group
# "FX"; the fixed knobs registered first; the slot's knobs appear in ascending NN order with
# the fixed ones and the unknown "knobZZ" mixed in as listed in KNOBS.
FREE = [14, 15] + list(range(20, 32)) + list(range(75, 84)) + list(range(85, 91)) + list(range(102, 120))
REGISTRY = ['knobModWheel', 'knobPitchBend'] + ['knob%02d' % n for n in range(47, 0, -1)]
NAMES = {'knobModWheel': 'PERF MOD WHEEL', 'knobPitchBend': 'PERF PITCH BEND'}
NAMES.update({'knob%02d' % n: 'FX KNOB %02d' % n for n in range(1, 48)})
KNOBS = ['knob%02d' % n for n in range(1, 24)] + ['knobZZ', 'knobPitchBend'] + \
    ['knob%02d' % n for n in range(24, 48)] + ['knobModWheel']

assert len(FREE) == 47 and 84 not in FREE
order = sorted(KNOBS, key=lambda k: REGISTRY.index(k) if k in REGISTRY else len(REGISTRY))
given, used = {}, set()
for k in order:
    if k == 'knobPitchBend':
        given[k] = -2
    elif k == 'knobModWheel' and 1 not in used:
        given[k] = 1
        used.add(1)
for k in order:
    if k not in given:
        free = [n for n in FREE if n not in used]
        given[k] = free[0] if free else -1
        if free:
            used.add(free[0])
lines = ['SLOT 3:  no free CC for %s (left out)' % NAMES.get(k, k) for k in order if given[k] == -1]
pairs = sorted((-1 if given[k] == -2 else given[k], NAMES.get(k, k)) for k in order if given[k] != -1)
lines += ['SLOT %d:  pitch bend  %s' % (3, n) if c < 0 else 'SLOT %d:  CC %3d  %s' % (3, c, n)
          for c, n in pairs]
with open(__file__.replace('cc_lines.py', 'cc_lines.txt'), 'w') as f:
    f.write('\n'.join(lines) + '\n')
