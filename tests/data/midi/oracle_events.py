#!/usr/bin/python3
# Lists the events other readers find in Standard MIDI Files, in the line format of
# tests/midi/MidiOracleCases.h: "track tick kind fields", absolute ticks, file order.
# Usage: oracle_events.py mido|midicsv FILE...   (each file's list follows a "== FILE" line)
# Run with Debian's python3: mido is python3-mido, midicsv its own package.
import subprocess
import sys


def mido_events(path):
    import mido
    out = []
    for t, track in enumerate(mido.MidiFile(path).tracks):
        tick = 0
        for m in track:
            tick += m.time
            kind = m.type
            if kind == 'note_on':
                text = 'on %d %d %d' % (m.channel, m.note, m.velocity)
            elif kind == 'note_off':
                text = 'off %d %d %d' % (m.channel, m.note, m.velocity)
            elif kind == 'control_change':
                text = 'cc %d %d %d' % (m.channel, m.control, m.value)
            elif kind == 'pitchwheel':
                text = 'bend %d %d' % (m.channel, m.pitch + 8192)
            elif kind == 'set_tempo':
                text = 'tempo %d' % m.tempo
            elif kind == 'time_signature':
                text = 'timesig %d %d %d %d' % (m.numerator, m.denominator,
                                                m.clocks_per_click, m.notated_32nd_notes_per_beat)
            elif kind == 'track_name':
                text = 'name ' + m.name
            elif kind == 'end_of_track':
                text = 'end'
            else:
                text = 'other ' + kind
            out.append('%d %d %s' % (t, tick, text))
    return out


def midicsv_events(path):
    csv = subprocess.run(['midicsv', path], check=True, capture_output=True,
                         text=True, encoding='latin-1').stdout
    out = []
    for line in csv.splitlines():
        fields = [f.strip() for f in line.split(',', 3)]
        track, tick, kind = int(fields[0]) - 1, int(fields[1]), fields[2]
        rest = fields[3] if len(fields) > 3 else ''
        v = [int(x) for x in rest.split(',')] if rest and not rest.startswith('"') else []
        if kind in ('Header', 'Start_track', 'End_of_file'):
            continue
        if kind == 'Note_on_c':
            text = 'on %d %d %d' % tuple(v)
        elif kind == 'Note_off_c':
            text = 'off %d %d %d' % tuple(v)
        elif kind == 'Control_c':
            text = 'cc %d %d %d' % tuple(v)
        elif kind == 'Pitch_bend_c':
            text = 'bend %d %d' % tuple(v)
        elif kind == 'Tempo':
            text = 'tempo %d' % v[0]
        elif kind == 'Time_signature':
            text = 'timesig %d %d %d %d' % (v[0], 1 << v[1], v[2], v[3])
        elif kind == 'Title_t':
            text = 'name ' + rest[1:-1].replace('""', '"')
        elif kind == 'End_track':
            text = 'end'
        else:
            text = 'other ' + kind
        out.append('%d %d %s' % (track, tick, text))
    return out


def main():
    reader = {'mido': mido_events, 'midicsv': midicsv_events}[sys.argv[1]]
    for path in sys.argv[2:]:
        print('== ' + path)
        for line in reader(path):
            print(line)


if __name__ == '__main__':
    main()
