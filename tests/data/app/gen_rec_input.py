# Writes rec_input.json: MIDI note on and off messages as python-mido encodes them, each
# sent after a given count of clock ticks while the transport plays pattern 1 with REC
# armed, and the notes live recording must write: the step from the quantize rule (a
# press at half a step or later, or after the step ran out, goes to the next step) and
# the length from the ticks held (halves round up, at least 1, never past step 16).
# Pattern 1: forward, steps 1..16, clock division `div`, note offset 0.
# Run with Debian's python3 and its python3-mido package:
#   /usr/bin/python3 gen_rec_input.py
import json
import math
import os

import mido

DIV = 24
# (note, velocity, tick count after which the note on is sent, ticks held)
PLAYED = [(60, 100, 2, 30), (67, 64, 4 * DIV + 12, 13), (72, 127, 9 * DIV - 1, 3 * DIV)]


def target(tick):
    # After `tick` ticks the playhead is on step (tick - 1) // DIV + 1 with tick % DIV
    # ticks of it played.
    step = (tick - 1) // DIV + 1
    played = tick % DIV
    if played == 0 or played / DIV >= 0.5:
        step = step % 16 + 1
    return step - 1


events = []
notes = []
for note, vel, on, held in PLAYED:
    events.append({'tick': on, 'bytes': list(mido.Message('note_on', note=note, velocity=vel).bytes())})
    events.append({'tick': on + held, 'bytes': list(mido.Message('note_off', note=note).bytes())})
    s = target(on)
    steps = math.floor(held / DIV + 0.5)
    notes.append({'s': s, 'p': note, 'l': max(1, min(max(1, steps), 16 - s)), 'v': vel / 127})
events.sort(key=lambda e: e['tick'])

doc = {'generator': 'gen_rec_input.py', 'mido': mido.__version__, 'div': DIV, 'events': events,
       'notes': notes}
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'rec_input.json'), 'w') as f:
    json.dump(doc, f)
    f.write('\n')
