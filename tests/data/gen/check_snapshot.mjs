// Checks snapshot.json, the generator read-out the C++ test compares with: the text is
// JSON.stringify's own form of itself, and every object's members come in the order of
// the read-out's tables. Run: node check_snapshot.mjs (prints "ok" or throws).
import { readFileSync } from 'node:fs';

const t = readFileSync(new URL('./snapshot.json', import.meta.url), 'utf8').replace(/\n$/, '');
if (JSON.stringify(JSON.parse(t)) !== t) throw new Error('not in JSON.stringify form');
const s = JSON.parse(t);

const same = (what, got, want) => {
    if (JSON.stringify(got) !== JSON.stringify(want))
        throw new Error(`${what}: ${JSON.stringify(got)} instead of ${JSON.stringify(want)}`);
};
const DRUMS = ['BD', 'SD', 'CH', 'OH', 'LT', 'MT', 'HT', 'RS', 'HC', 'CY', 'RD'];

same('top', Object.keys(s), ['n', 'sel', 'playing', 'vars']);
s.vars.forEach((v, i) => {
    same(`vars[${i}]`, Object.keys(v),
        ['dna', 'maxSim', 'score', 'words', 'flipped', 'minor', 'mood', 'song', 'drum']);
    same(`vars[${i}].mood`, Object.keys(v.mood), ['val', 'en']);
    same(`vars[${i}].song length`, v.song.length, 4);
    v.song.forEach((slot, k) => {
        same(`vars[${i}].song[${k}] length`, slot.length, s.n);
        slot.forEach((p, b) => {
            same(`vars[${i}].song[${k}][${b}] length`, p.length, 6);
            p.slice(0, 5).forEach((x) => { if (typeof x !== 'number') throw new Error('pattern number'); });
            p[5].forEach((note) => same('note', Object.keys(note).slice(0, 4), ['s', 'l', 'p', 'v']));
        });
    });
    same(`vars[${i}].drum length`, v.drum.length, s.n);
    v.drum.forEach((d, b) => {
        same(`vars[${i}].drum[${b}]`, Object.keys(d), DRUMS);
        DRUMS.forEach((k) => {
            same(`${k} members`, Object.keys(d[k]), ['pattern', 'velocity']);
            same(`${k} sizes`, [d[k].pattern.length, d[k].velocity.length], [16, 16]);
        });
    });
});
// The fixture's second bar has no RD lane: it reads as 16 steps off at velocity 1.
same('absent RD', s.vars[0].drum[1].RD, { pattern: Array(16).fill(false), velocity: Array(16).fill(1) });
same('dna', s.vars.map((v) => v.dna), [0.8125, null]);
same('playing', s.playing, 1);
console.log('ok');
