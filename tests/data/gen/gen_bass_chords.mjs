// Bass and chord arithmetic from node over a grid of energies, and the stable sort of the
// bass "sync" candidates. Run: node gen_bass_chords.mjs > bass_chords_vectors.txt
// Lines (numbers as 16 hex digits of their bits):
//   "bass e legato syncCount v(0.78,on) v(0.78,off) v(0.80,on) v(0.70,off) v(0.65,on)"
//   "chord e factorChords len(1.5) len(1) vStrikeOn vStrikeOff vPadOn vPadOff vArpOn vArpOff"
//   "sync count accent0..15 draw1..15 | chosen steps (plain integers, sorted)"
const buf = new DataView(new ArrayBuffer(8));
const hex = (x) => { buf.setFloat64(0, x); return buf.getBigUint64(0).toString(16).padStart(16, '0'); };
const R = (x) => Math.round(x);
const round3 = (x) => R(1000 * x) / 1000;
const vel = (base, on) => Math.max(0.25, Math.min(1.0, round3(base + (on ? 0.1 : 0))));
const energies = [0, 0.5, 1, -1, 0.3, -0.4, 0.35, -0.35];
for (let i = -100; i <= 100; i += 5) energies.push(i / 100);
for (const e of energies) {
  const legato = 0.92 - 0.3 * Math.max(0, e) + 0.05 * Math.max(0, -e);
  const sync = Math.max(2, Math.min(8, R(3 + 2.5 * (1 + e)))) - 1;
  console.log(['bass', e, legato, sync, vel(0.78 + 0.12 * e, true), vel(0.78 + 0.12 * e, false),
    vel(0.80 + 0.12 * e, true), vel(0.70 + 0.12 * e, false), vel(0.65 + 0.12 * e, true)].map((x, k) => k ? hex(x) : x).join(' '));
  const f = 0.9 - 0.35 * Math.max(0, e);
  const cut = (l) => round3(Math.max(0.5, Math.min(l * f, 16 - 3)));
  console.log(['chord', e, f, cut(1.5), cut(1), vel(0.66 + 0.12 * e, true), vel(0.66 + 0.12 * e, false),
    vel(0.55 + 0.12 * e, true), vel(0.55 + 0.12 * e, false), vel(0.62 + 0.12 * e, true),
    vel(0.62 + 0.12 * e, false)].map((x, k) => k ? hex(x) : x).join(' '));
}
// Sync candidates with many equal scores: accents from a few values, draws from a few.
let s = 77;
const rnd = () => { s = (Math.imul(s, 1103515245) + 12345) >>> 0; return s / 4294967296; };
for (let c = 0; c < 60; ++c) {
  const accent = Array.from({ length: 16 }, () => [0, 0.3, 0.5, 0.7][Math.floor(rnd() * 4)]);
  const draws = Array.from({ length: 15 }, () => [0, 0.5, 0.25][Math.floor(rnd() * 3)]);
  const count = 2 + Math.floor(rnd() * 6);
  const cands = [];
  for (let t = 1; t < 16; ++t) cands.push({ step: t, score: accent[t] + 0.25 * draws[t - 1] });
  cands.sort((a, b) => b.score - a.score);
  const chosen = cands.slice(0, count).map((x) => x.step).sort((a, b) => a - b);
  console.log(['sync', count, ...accent.map(hex), ...draws.map(hex), '|', ...chosen].join(' '));
}
