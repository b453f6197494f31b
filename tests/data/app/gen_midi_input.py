# Writes midi_input_rows.json: raw MIDI messages as python-mido encodes them (plus a few
# hand-made malformed ones) and what a fresh hub with audio started must do with each:
# the port calls in RecordingIo's text form, the bend and wheel knob values, the sustain
# flag, the pressed keys and the store writes (key without "v3-bench:" -> text).
# Selected slot 0, all four slots ready, nothing held, sustain off, wheel 0.
# Run with Debian's python3 and its python3-mido package:
#   /usr/bin/python3 gen_midi_input.py
import json
import os

import mido


def js(x):
    # ECMAScript Number-to-String for the values that occur here (|x| >= 1e-6 or 0).
    x = float(x)
    if x == int(x):
        return str(int(x))
    return repr(x)


def post(slot, kind, note=0, value=0, time=0):
    return 'synthPost(%s)' % ','.join(js(v) for v in (slot, kind, note, value, time))


def expect(data):
    """The hub's rules, applied to one message on a fresh hub."""
    out = {'calls': [], 'bend': 0, 'wheel': 0, 'sustain': False, 'keys': [], 'store': {}}
    if not data:
        return out
    status = data[0]
    d1 = data[1] & 0x7F if len(data) >= 2 else 0
    d2 = data[2] & 0x7F if len(data) >= 3 else 0
    kind = status & 0xF0
    calls = out['calls']
    if len(data) >= 3 and kind == 0x90 and d2 != 0:
        calls.append(post(0, 0, d1, d2 / 127))
        out['keys'] = [d1]
    elif kind in (0x80, 0x90):
        calls.append(post(0, 1, d1))
    elif kind == 0xE0:
        b = (((d2 << 7) | d1) - 8192) * 2.0 ** -13
        out['bend'] = b
        calls.append(post(0, 5, 0, b))
    elif kind == 0xB0:
        if d1 == 64:
            out['sustain'] = d2 >= 64
            calls.append(post(0, 7, 0, 1 if d2 >= 64 else 0))
        elif d1 == 123:
            calls.extend(post(s, 2) for s in range(4))
        elif d1 == 120:
            calls.append('drumEcho(6,0)')
            for s in range(4):
                calls.extend(post(s, k) for k in (3, 7, 2, 4))
            calls.append(post(0, 7, 0, 0))
            out['store']['sustainPedal'] = '0'
        elif d1 == 1:
            out['wheel'] = d2 / 127
            calls.append(post(0, 6, 0, d2 / 127))
            out['store']['modWheel'] = js(d2 / 127)
    elif kind == 0xD0:
        calls.append(post(0, 8, d1, d1 / 127))
    elif kind == 0xA0:
        calls.append(post(0, 9, d1, d2 / 127))
    return out


def rows():
    M = mido.Message
    out = []
    for ch in range(16):
        out.append(('note on ch%d' % ch, M('note_on', channel=ch, note=48 + ch, velocity=100 - ch)))
        out.append(('note off ch%d' % ch, M('note_off', channel=ch, note=48 + ch, velocity=64)))
    out += [
        ('note on velocity 0', M('note_on', channel=2, note=60, velocity=0)),
        ('note on velocity 1', M('note_on', note=0, velocity=1)),
        ('note on velocity 127', M('note_on', note=127, velocity=127)),
        ('bend lowest', M('pitchwheel', pitch=-8192)),
        ('bend centre', M('pitchwheel', channel=9, pitch=0)),
        ('bend highest', M('pitchwheel', pitch=8191)),
        ('bend one step up', M('pitchwheel', pitch=1)),
        ('wheel 0', M('control_change', control=1, value=0)),
        ('wheel 64', M('control_change', control=1, value=64)),
        ('wheel 127', M('control_change', channel=15, control=1, value=127)),
        ('volume', M('control_change', control=7, value=100)),
        ('sustain 127', M('control_change', control=64, value=127)),
        ('sustain 64', M('control_change', control=64, value=64)),
        ('sustain 63', M('control_change', control=64, value=63)),
        ('all sound off', M('control_change', control=120, value=0)),
        ('all notes off', M('control_change', control=123, value=0)),
        ('channel pressure', M('aftertouch', value=64)),
        ('key pressure', M('polytouch', channel=4, note=61, value=33)),
        ('program change', M('program_change', program=5)),
        ('clock', M('clock')),
        ('active sensing', M('active_sensing')),
    ]
    rows = [(name, m.bytes()) for name, m in out]
    # Malformed input: short messages and data bytes with the top bit set.
    rows += [
        ('two-byte note on', [0x90, 0x3C]),
        ('one-byte note off', [0x80]),
        ('one-byte bend', [0xE0]),
        ('one-byte pressure', [0xD5]),
        ('note on with stray high bytes', [0x90, 0xBC, 0xE4]),
        ('note on whose velocity masks to 0', [0x91, 0x40, 0x80]),
        ('bend with stray high bytes', [0xE0, 0xFF, 0xFF]),
        ('wheel with a stray high byte', [0xB0, 0x81, 0xC0]),
        ('a data byte alone', [0x3C]),
    ]
    return rows


def main():
    table = []
    for name, data in rows():
        row = {'name': name, 'bytes': list(data)}
        row.update(expect(list(data)))
        table.append(row)
    here = os.path.dirname(os.path.abspath(__file__))
    # One row a line, so that a change shows as the rows it touches.
    compact = dict(separators=(',', ':'))
    with open(os.path.join(here, 'midi_input_rows.json'), 'w') as f:
        f.write('{"generator":"gen_midi_input.py","mido":%s,"rows":[\n' % json.dumps(mido.__version__))
        f.write(',\n'.join(json.dumps(r, **compact) for r in table))
        f.write('\n]}\n')


if __name__ == '__main__':
    main()
