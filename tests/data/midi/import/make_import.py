#!/usr/bin/python3
# Makes the MIDI import fixtures of tests/app/files/MidiImportTest.cpp and what importing each
# must give, with mido 1.2.10 (Debian's python3-mido; run with /usr/bin/python3) and csvmidi
# (Debian's midicsv):
# - *.mid, *.rmi: files mido and csvmidi write, one behaviour each (see FILES below);
# - expected.txt: per file, the import's result on a factory hub (120 BPM, clock division
#   6), worked out here from what mido reads in the file: "== name", then "error E" or the
#   result lines ("line", "patterns", "tempo"), the notes of each slot
#   ("note slot pattern start length pitch velocity") and the drum hits
#   ("hit pattern voice step velocity"), all numbers in ECMAScript form.
# The hand-picked values the fixtures exist for are asserted at the end.
import io
import math
import os
import struct
import subprocess

import mido

HERE = os.path.dirname(os.path.abspath(__file__))
DRUM_KEYS = ['BD', 'SD', 'LT', 'MT', 'HT', 'RS', 'HC', 'CH', 'OH', 'CY', 'RD']
VOICE = {35: 0, 36: 0, 38: 1, 40: 1, 41: 2, 43: 2, 45: 2, 47: 3, 48: 3, 50: 4, 37: 5,
         39: 6, 42: 7, 44: 7, 46: 8, 49: 9, 52: 9, 55: 9, 57: 9, 51: 10, 53: 10, 59: 10}


def on(t, ch, note, vel=100):
    return mido.Message('note_on', time=t, channel=ch, note=note, velocity=vel)


def off(t, ch, note):
    return mido.Message('note_off', time=t, channel=ch, note=note, velocity=64)


def meta(kind, t=0, **kw):
    return mido.MetaMessage(kind, time=t, **kw)


def track(name, events):
    """events: (tick, message) in any order; written with delta times."""
    out = mido.MidiTrack()
    if name is not None:
        out.append(meta('track_name', name=name))
    now = 0
    for tick, m in sorted(events, key=lambda e: e[0]):
        out.append(m.copy(time=tick - now))
        now = tick
    return out


def notes(ch, hits):
    """hits: (start, length, pitch, velocity) -> note on/off events."""
    ev = []
    for start, length, pitch, vel in hits:
        ev.append((start, on(0, ch, pitch, vel)))
        ev.append((start + length, off(0, ch, pitch)))
    return ev


def smf(tracks, kind=1, tpb=480):
    f = mido.MidiFile(type=kind, ticks_per_beat=tpb)
    f.tracks.extend(tracks)
    return f


def rmid(smf_bytes):
    data = b'data' + struct.pack('<I', len(smf_bytes)) + smf_bytes
    data += b'\0' if len(smf_bytes) % 2 else b''
    return b'RIFF' + struct.pack('<I', 4 + len(data)) + b'RMID' + data


def csv_file(name, body):
    csv = os.path.join(HERE, name + '.csv')
    with open(csv, 'w') as f:
        f.write(body)
    subprocess.run(['csvmidi', csv, os.path.join(HERE, name)], check=True)
    os.remove(csv)


def write_files():
    conductor = mido.MidiTrack([meta('set_tempo', tempo=500000)])
    # One type-0 track on channels 1, 2 and 10.
    trio = track('Trio', notes(0, [(0, 240, 40, 100), (480, 240, 43, 90)])
                 + notes(1, [(0, 960, 60, 80), (0, 960, 64, 80)])
                 + notes(9, [(0, 10, 36, 127), (240, 10, 42, 64), (480, 10, 38, 110)]))
    trio.insert(0, meta('set_tempo', tempo=500000))
    smf([trio], kind=0).save(os.path.join(HERE, 'trio-type0.mid'))
    with open(os.path.join(HERE, 'trio-type0.mid'), 'rb') as f:
        data = f.read()
    with open(os.path.join(HERE, 'trio-type0.rmi'), 'wb') as f:
        f.write(rmid(data))
    # A track named Drums on channel 1; 54 (tambourine) has no voice.
    smf([conductor, track('Drums', notes(0, [(0, 60, 36, 120), (120, 60, 38, 100),
                                             (240, 60, 54, 90)]))]).save(
        os.path.join(HERE, 'drums-named.mid'))
    # Five melodic tracks: the fifth finds no slot.
    smf([conductor] + [track('Voice %d' % (i + 1), notes(i, [(i * 120, 120, 48 + i, 100)]))
                       for i in range(5)]).save(os.path.join(HERE, 'five-parts.mid'))
    # Every timing edge in one file, with drums at ticks 59 and 60.
    smf([conductor,
         track('Edges', notes(0, [(30600, 120, 60, 100), (30720, 120, 61, 100), (0, 1, 62, 64),
                                  (1800, 480, 63, 127), (40, 80, 64, 1)])),
         track(None, notes(9, [(59, 10, 36, 127), (60, 10, 38, 1), (60, 10, 38, 127),
                               (30660, 10, 42, 90), (30600, 10, 42, 90)]))]).save(
        os.path.join(HERE, 'edges.mid'))
    # Notes only in the first two patterns.
    smf([conductor, track('Bass', notes(2, [(0, 480, 36, 100), (2400, 240, 38, 100)]))]).save(
        os.path.join(HERE, 'two-patterns.mid'))
    # csvmidi: tempos 90 then 140 with controls and bends; and 20 BPM.
    csv_file('tempos-controls.mid', '\n'.join([
        '0, 0, Header, 1, 2, 480',
        '1, 0, Start_track', '1, 0, Tempo, 666667', '1, 1920, Tempo, 428571',
        '1, 1920, End_track',
        '2, 0, Start_track', '2, 0, Title_t, "Keys"',
        '2, 0, Note_on_c, 0, 60, 100', '2, 0, Control_c, 0, 1, 64', '2, 10, Control_c, 0, 7, 100',
        '2, 20, Pitch_bend_c, 0, 9000', '2, 480, Note_off_c, 0, 60, 0',
        '2, 480, Control_c, 0, 1, 0', '2, 480, End_track',
        '0, 0, End_of_file', '']))
    csv_file('slow.mid', '\n'.join([
        '0, 0, Header, 0, 1, 96',
        '1, 0, Start_track', '1, 0, Tempo, 3000000', '1, 0, Note_on_c, 3, 50, 90',
        '1, 24, Note_off_c, 3, 50, 0', '1, 24, End_track', '0, 0, End_of_file', '']))
    # A file whose only track has controls and no notes.
    smf([track('Empty', [(0, mido.Message('control_change', channel=0, control=1, value=3))])]).save(
        os.path.join(HERE, 'no-notes.mid'))


# ------ The import, from what mido reads

def round_half_away(x):
    if x < 0:
        return -round_half_away(-x)
    r = math.floor(x)
    return r + 1 if x - r >= 0.5 else r


def r3(x):
    return round_half_away(x * 1000) / 1000


def js(x):
    x = float(x)
    return str(int(x)) if x == int(x) else repr(x)


def open_smf(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:4] == b'RIFF':  # mido reads no RMID wrapper: take its "data" chunk
        at = data.index(b'data')
        data = data[at + 8:at + 8 + struct.unpack('<I', data[at + 4:at + 8])[0]]
    return mido.MidiFile(file=io.BytesIO(data))


def read(path):
    f = open_smf(path)
    tracks, tempos = [], []
    for tr in f.tracks:
        name, tick, open_, out, ccs = '', 0, {}, [], 0
        for m in tr:
            tick += m.time
            if m.type == 'track_name' and not name:
                name = m.name
            elif m.type == 'set_tempo' and m.tempo:
                tempos.append((tick, 60000000 / m.tempo))
            elif m.type in ('control_change', 'pitchwheel'):
                ccs += 1
            elif m.type == 'note_on' and m.velocity > 0:
                open_.setdefault((m.channel, m.note), []).append((tick, m.velocity, len(out)))
                out.append(None)
            elif m.type in ('note_on', 'note_off'):
                q = open_.get((m.channel, m.note))
                if q:
                    s, v, i = q.pop(0)
                    out[i] = (s, max(1, tick - s), m.channel, m.note, v)
        for (ch, n), q in open_.items():
            for s, v, i in q:
                out[i] = (s, max(1, tick - s), ch, n, v)
        tracks.append((name, out, ccs))
    tempos.sort(key=lambda t: t[0])
    return f.ticks_per_beat, tracks, tempos


def import_file(path):
    division, tracks, tempos = read(path)
    parts = []
    for name, out, _ in tracks:
        for ch in sorted({n[2] for n in out}):
            low = name.lower()
            parts.append({'name': name or 'channel %d' % (ch + 1),
                          'notes': [n for n in out if n[2] == ch], 'slot': -1,
                          'drum': ch == 9 or 'drum' in low or 'perc' in low})
    if not parts:
        return ['error the MIDI file has no notes']
    lines, taken = [], [False] * 4
    for p in parts:
        up = p['name'].upper()
        if not p['drum'] and up.startswith('SLOT ') and len(up) > 5 and up[5] in '1234':
            k = int(up[5]) - 1
            if not taken[k]:
                p['slot'], taken[k] = k, True
    for p in parts:
        if p['drum'] or p['slot'] >= 0:
            continue
        if False in taken:
            k = taken.index(False)
            p['slot'], taken[k] = k, True
        else:
            lines.append('"%s" left out (Tavrin has 4 slots)' % p['name'])
    tps = division * 6 / 24
    highest, after, placed = 0, 0, []
    for s in range(4):
        part = next((p for p in parts if not p['drum'] and p['slot'] == s), None)
        if not part:
            continue
        mine = []
        for start, length, _, pitch, vel in part['notes']:
            p = r3(start / tps)
            if p >= 256:
                after += 1
                continue
            k = math.floor(p / 16)
            st = r3(p - 16 * k)
            mine.append((k, st, r3(max(min(length / tps, 16 - st), 0.25)), pitch,
                         r3(min(vel / 127, 1))))
            highest = max(highest, k + 1)
        mine.sort(key=lambda n: (n[0], n[1], n[3]))
        placed += ['note %d %d %s %s %d %s' % (s + 1, k + 1, js(st), js(l), pitch, js(v))
                   for k, st, l, pitch, v in mine]
        lines.append('SLOT %d: "%s", %d notes' % (s + 1, part['name'], len(part['notes'])))
    hits = {}
    if any(p['drum'] for p in parts):
        count, voiceless = 0, 0
        for p in parts:
            if not p['drum']:
                continue
            for start, _, _, pitch, vel in p['notes']:
                if pitch not in VOICE:
                    voiceless += 1
                    continue
                step = round_half_away(start / tps)
                if step >= 256:
                    after += 1
                    continue
                hits[(step // 16, VOICE[pitch], step % 16)] = r3(min(vel / 127, 1))
                count += 1
                highest = max(highest, step // 16 + 1)
        lines.append('DRUMS: %d hits' % count)
        if voiceless:
            lines.append('%d drum notes with no Tavrin voice left out' % voiceless)
    if after:
        lines.append('%d notes after pattern 16 left out' % after)
    # mido counts both kinds together; the split comes from the file's own words below.
    controls = sum(t[2] for t in tracks)
    if controls:
        cc = sum(1 for tr in open_smf(path).tracks for m in tr if m.type == 'control_change')
        lines.append('%d control changes and %d pitch bends left out (automation is not imported)'
                     % (cc, controls - cc))
    tempo = 120
    if tempos:
        ask = min(300, max(20, math.floor(tempos[0][1] + 0.5)))
        tempo = min(220, max(40, ask))
        if len(tempos) > 1:
            lines.append('tempo changes left out: %s BPM throughout' % js(tempo))
    out = ['line ' + l for l in lines]
    out += ['patterns %d' % max(highest, 1), 'tempo %s' % js(tempo)] + placed
    out += ['hit %d %s %d %s' % (k + 1, DRUM_KEYS[v], st, js(vel))
            for (k, v, st), vel in sorted(hits.items())]
    return out


def main():
    write_files()
    names = sorted(n for n in os.listdir(HERE) if n.endswith(('.mid', '.rmi')))
    results = {}
    with open(os.path.join(HERE, 'expected.txt'), 'w') as f:
        for n in names:
            results[n] = import_file(os.path.join(HERE, n))
            f.write('== %s\n%s\n' % (n, '\n'.join(results[n])))
    # The behaviours the fixtures were made for.
    edges = results['edges.mid']
    assert 'note 1 16 15 1 60 0.787' in edges                # tick 30,600: P16, step 15
    assert 'line 2 notes after pattern 16 left out' in edges  # tick 30,720, melodic and drum
    assert 'note 1 1 0 0.25 62 0.504' in edges                # 1 tick; velocity 64
    assert 'note 1 1 0.333 0.667 64 0.008' in edges           # tick 40
    assert 'note 1 1 15 1 63 1' in edges                      # cut at step 16
    assert 'hit 1 BD 0 1' in edges and 'hit 1 SD 1 1' in edges  # ticks 59 and 60
    assert 'line DRUMS: 4 hits' in edges                      # the replaced SD hit counts twice
    assert results['trio-type0.mid'] == results['trio-type0.rmi']
    assert 'line "Voice 5" left out (Tavrin has 4 slots)' in results['five-parts.mid']
    assert 'hit 1 BD 0 0.945' in results['drums-named.mid']
    assert 'line 1 drum notes with no Tavrin voice left out' in results['drums-named.mid']
    assert 'tempo 90' in results['tempos-controls.mid']
    assert 'line tempo changes left out: 90 BPM throughout' in results['tempos-controls.mid']
    assert 'tempo 40' in results['slow.mid']
    assert 'patterns 2' in results['two-patterns.mid']
    assert results['no-notes.mid'] == ['error the MIDI file has no notes']


main()
