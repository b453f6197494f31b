// Writes ticks.txt: "bpm t0 t tick" rows, tick = Math.round((t - t0) * bpm / 60 * 480) as
// the MIDI export computes it (llround; the same for the non-negative values here), at the
// tick times a 24-per-beat clock gives from t0, summed interval by interval, and at times
// between them. Run: node gen_ticks.js > ticks.txt
const rows = [];
for (const bpm of [97, 133.3]) {
    const interval = 60 / bpm / 24;
    const t0 = 0.1 + 0.03;
    let t = t0;
    for (let k = 0; k < 2400; k++) {
        if (k % 37 === 0)
            rows.push([bpm, t0, t]);
        if (k % 101 === 0)
            rows.push([bpm, t0, t + interval / 2]);
        t += interval;
    }
}
for (const [bpm, t0, t] of rows)
    console.log(`${bpm} ${t0} ${t} ${Math.round((t - t0) * bpm / 60 * 480)}`);
