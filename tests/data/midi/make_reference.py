#!/usr/bin/python3
# Makes the reference data of the MIDI file tests in this folder, with mido 1.2.10
# (Debian's python3-mido; run with /usr/bin/python3, as a python3 earlier on PATH may lack it):
# - mido-*.mid: files mido writes (with running status), covering what our reader pairs;
# - *.rmi: each mido and juce file inside a RIFF "RMID" wrapper (juce-*.mid come from
#   make_juce_files.cpp, run first);
# - expected.txt: for every reference file, what mido reads in it, notes paired first with
#   first per channel and key, in the line format of MidiReferenceTest.cpp;
# - seconds.txt: tempo maps with whole microseconds and the seconds mido's tick2second gives,
#   summed stretch by stretch.
import glob
import os
import random
import struct

import mido

HERE = os.path.dirname(os.path.abspath(__file__))


def msg(kind, time, **kw):
    return mido.Message(kind, time=time, **kw)


def meta(kind, time, **kw):
    return mido.MetaMessage(kind, time=time, **kw)


def write_mido_files():
    f = mido.MidiFile(type=1, ticks_per_beat=96)
    f.tracks.append(mido.MidiTrack([
        meta('time_signature', 0, numerator=3, denominator=4),
        meta('set_tempo', 0, tempo=600000),
        meta('marker', 96, text='verse'),
        meta('set_tempo', 96, tempo=450000),
    ]))
    f.tracks.append(mido.MidiTrack([
        meta('track_name', 0, name='Bass'),
        msg('program_change', 0, channel=1, program=33),
        msg('note_on', 0, channel=1, note=40, velocity=100),   # running status from here
        msg('note_on', 0, channel=1, note=40, velocity=90),    # same key twice
        msg('note_on', 48, channel=1, note=40, velocity=0),
        mido.Message('sysex', data=[0x7E, 0x7F, 0x09, 0x01], time=0),
        msg('note_on', 24, channel=1, note=40, velocity=0),    # after a sysex, still running
        msg('control_change', 0, channel=1, control=74, value=20),
        msg('control_change', 0, channel=1, control=1, value=0),
        msg('pitchwheel', 12, channel=1, pitch=-8192),
        msg('pitchwheel', 0, channel=1, pitch=8191),
        msg('polytouch', 0, channel=1, note=40, value=10),
        msg('note_off', 0, channel=1, note=45, velocity=0),    # nothing queued: ignored
        msg('note_on', 0, channel=1, note=43, velocity=70),
        meta('text', 10, text='x'),
        msg('note_off', 14, channel=1, note=43, velocity=64),
        msg('note_on', 0, channel=1, note=47, velocity=1),     # never ended
        msg('note_on', 0, channel=0, note=47, velocity=2),     # never ended, lower key
        meta('end_of_track', 30),
    ]))
    f.tracks.append(mido.MidiTrack([
        meta('time_signature', 0, numerator=7, denominator=8),  # not the first: ignored
        msg('note_on', 0, channel=9, note=42, velocity=64),
        msg('note_on', 0, channel=9, note=36, velocity=127),
        msg('note_on', 0, channel=3, note=36, velocity=50),
        msg('note_off', 24, channel=9, note=42),
        msg('note_off', 0, channel=3, note=36),
        msg('note_off', 0, channel=9, note=36),
        meta('set_tempo', 0, tempo=500000),
        msg('aftertouch', 0, channel=9, value=3),
        msg('note_on', 0, channel=9, note=38, velocity=80),
        msg('note_on', 0, channel=9, note=38, velocity=0),     # zero length: one tick
    ]))
    f.save(os.path.join(HERE, 'mido-format1.mid'))

    f = mido.MidiFile(type=0, ticks_per_beat=480)
    t = mido.MidiTrack([
        meta('track_name', 0, name='Solo'),
        meta('time_signature', 0, numerator=5, denominator=8),
        meta('set_tempo', 0, tempo=300000),
    ])
    rng = random.Random(48)
    events = []
    for i in range(40):
        start = i * 120
        ch = rng.randrange(2)
        note = rng.randrange(48, 72)
        events.append((start, 1, msg('note_on', 0, channel=ch, note=note, velocity=rng.randrange(1, 128))))
        events.append((start + rng.randrange(1, 4) * 60, 0, msg('note_off', 0, channel=ch, note=note)))
        if i % 8 == 0:
            events.append((start, 0, meta('set_tempo', 0, tempo=rng.randrange(250000, 1000000))))
            events.append((start, 0, msg('control_change', 0, channel=ch, control=7, value=rng.randrange(128))))
    events.sort(key=lambda e: (e[0], e[1]))
    now = 0
    for tick, _, m in events:
        t.append(m.copy(time=tick - now))
        now = tick
    f.tracks.append(t)
    f.save(os.path.join(HERE, 'mido-format0.mid'))

    f = mido.MidiFile(type=2, ticks_per_beat=240)
    f.tracks.append(mido.MidiTrack([
        meta('set_tempo', 0, tempo=400000),
        msg('note_on', 0, note=60, velocity=99),
        msg('note_off', 240, note=60),
    ]))
    f.tracks.append(mido.MidiTrack([
        meta('set_tempo', 0, tempo=700000),
        msg('note_on', 120, note=62, velocity=98),
        msg('note_off', 240, note=62),
    ]))
    f.save(os.path.join(HERE, 'mido-format2.mid'))


def rmid(smf):
    data = b'data' + struct.pack('<I', len(smf)) + smf + (b'\0' if len(smf) % 2 else b'')
    return b'RIFF' + struct.pack('<I', 4 + len(data)) + b'RMID' + data


def read_lines(path):
    """What our reader must make of the file, as mido reads it."""
    f = mido.MidiFile(path)
    timesig = None
    tempos = []
    tracks = []
    for track in f.tracks:
        tick = 0
        name = ''
        queues = {}
        notes, ccs, bends = [], [], []
        for m in track:
            tick += m.time
            if m.type == 'track_name' and not name:
                name = m.name
            elif m.type == 'set_tempo' and m.tempo:
                tempos.append((tick, m.tempo))
            elif m.type == 'time_signature' and timesig is None:
                timesig = (m.numerator, m.denominator)
            elif m.type == 'control_change':
                ccs.append('cc %d %d %d %d' % (tick, m.channel, m.control, m.value))
            elif m.type == 'pitchwheel':
                bends.append('bend %d %d %d' % (tick, m.channel, m.pitch + 8192))
            elif m.type == 'note_on' and m.velocity > 0:
                queues.setdefault(m.channel * 128 + m.note, []).append((tick, m.velocity))
            elif m.type in ('note_on', 'note_off'):
                q = queues.get(m.channel * 128 + m.note)
                if q:
                    start, vel = q.pop(0)
                    notes.append((start, m.note, max(tick - start, 1), m.channel, vel))
        for key in sorted(queues):
            for start, vel in queues[key]:
                notes.append((start, key % 128, max(tick - start, 1), key // 128, vel))
        notes.sort(key=lambda n: (n[0], n[1]))
        lines = ['track %d %s' % (len(tracks), name)]
        lines += ['note %d %d %d %d %d' % (s, ln, ch, p, v) for s, p, ln, ch, v in notes]
        tracks.append(lines + ccs + bends)
    tempos.sort(key=lambda t: t[0])
    num, den = timesig or (4, 4)
    out = ['format %d division %d timesig %d/%d' % (f.type, f.ticks_per_beat, num, den)]
    out += ['tempo %d %d' % t for t in tempos]
    for lines in tracks:
        out += lines
    return out


def write_seconds():
    rng = random.Random(104)
    lines = []
    for m in range(12):
        division = rng.choice([1, 24, 96, 480, 960, 32767])
        count = 0 if m == 0 else rng.randrange(1, 8)
        tempos = sorted((rng.randrange(0, 200000), rng.randrange(1, 0x1000000)) for _ in range(count))
        if m == 1:
            tempos = [(0, 250000)]
        lines.append('map %d %s' % (division, ' '.join('%d %d' % t for t in tempos)))
        asks = [0, 1, 250000] + [t for t, _ in tempos] + [t + 1 for t, _ in tempos]
        asks += [rng.randrange(0, 10000000) for _ in range(6)]
        for ask in asks:
            seconds, at, tempo = 0.0, 0, 500000
            for tick, us in tempos:
                if tick >= ask:
                    break
                seconds += mido.tick2second(tick - at, division, tempo)
                at, tempo = tick, us
            seconds += mido.tick2second(ask - at, division, tempo)
            lines.append('at %d %r' % (ask, seconds))
    with open(os.path.join(HERE, 'seconds.txt'), 'w') as out:
        out.write('\n'.join(lines) + '\n')


def main():
    write_mido_files()
    names = sorted(os.path.basename(p) for p in glob.glob(os.path.join(HERE, '*.mid')))
    expected = []
    for name in names:
        with open(os.path.join(HERE, name), 'rb') as f:
            smf = f.read()
        wrapped = name[:-4] + '.rmi'
        with open(os.path.join(HERE, wrapped), 'wb') as f:
            f.write(rmid(smf))
        lines = read_lines(os.path.join(HERE, name))
        for n in (name, wrapped):
            expected += ['== ' + n] + lines
    with open(os.path.join(HERE, 'expected.txt'), 'w') as out:
        out.write('\n'.join(expected) + '\n')
    write_seconds()


if __name__ == '__main__':
    main()
