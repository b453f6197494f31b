#!/usr/bin/env python3
# Writes the expected timing-log lines of TimingMonitorTest.cpp: Python's strftime and
# printf-style formatting of the same figures. Run it and paste the rows.
import time

rows = [
    # h, m, s, playing, rate, block, cbMax, overruns, load, notes, lead, gap, wait, hold
    (12, 0, 1, True, 48000, 512, 0.91, 0, 0.053125, 12, 21.4, 1.2, 0.0, 2.5),
    (9, 5, 7, False, 44100, 0, 0.0, 3, 0.0, 0, 1e9, 0.04, 0.05, 0.0),
    (23, 59, 59, True, 96000.75, 128, 12.345, 1, 1.23456789, 1, -3.25, 55.55, 7.06, 51.0),
    (0, 0, 0, False, 48000, 1, 1234.5, 0, 1e-7, 0, 5.0, 0.0, 0.0, 120.45),
]
for (h, m, s, playing, rate, block, cb, ov, load, notes, lead, gap, wait, hold) in rows:
    clock = time.strftime("%H:%M:%S", (2026, 12, 12, h, m, s, 0, 0, -1))
    budget = block / rate * 1000 if block >= 1 else 0.0
    lead_text = ("%.1f ms" % lead) if notes > 0 else "-"
    line = ("%s %s  sr %d block %d  callback max %.2f / %.2f ms, overruns %d  load %g%%"
            "  notes %d least lead %s  | sequencer gap %.1f ms, lock wait %.1f ms,"
            " GUI holds lock %.1f ms") % (
        clock, "PLAY" if playing else "stop", int(rate), block, cb, budget, ov, load * 100,
        notes, lead_text, gap, wait, hold)
    print('{{%d, %d, %d, %s, %r, %d, %r, %d, %r, %d, %r, %r, %r, %r},\n "%s"},' % (
        h, m, s, "true" if playing else "false", float(rate), block, cb, ov, load, notes,
        float(lead), gap, wait, hold, line))
