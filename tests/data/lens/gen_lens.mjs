// Makes the lens reference vectors from a plain script transcription of the lens rules, run on
// node's own numbers (String(x), Math.round, %, Array.prototype.sort):
//   key.txt      the change key of generated snapshots with awkward numbers
//   div.txt      play-time DIV results (piece starts round half up)
//   density.txt  the notes DENSITY keeps (stable sort with forced priority ties)
// Numbers are written so that they read back exactly: NaN, Infinity, -Infinity, -0, or String(x).
// Line layouts are described in tests/model/LensReferenceTest.cpp.
// Run: node gen_lens.mjs   (from this folder)
import { writeFileSync } from 'node:fs';

let s32 = 0x1e45c0de;
function rnd() { // mulberry32: uniform in [0, 1)
  s32 = (s32 + 0x6d2b79f5) | 0;
  let t = s32;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const rint = (n) => Math.floor(rnd() * n);
const pick = (xs) => xs[rint(xs.length)];
const enc = (x) => (Object.is(x, -0) ? '-0' : String(x));

function xfHash(a, b, c, d) {
  const k = (x) => ((x | 0) + 0x9e3779b9) >>> 0;
  const mix = (h) => {
    h = Math.imul(h, 0x85ebca6b) >>> 0;
    h = (h ^ (h >>> 13)) >>> 0;
    return Math.imul(h, 0xc2b2ae35) >>> 0;
  };
  let h = mix((k(a) ^ 0x811c9dc5) >>> 0);
  for (const x of [k(b), k(c), k(d)]) h = mix((h ^ (h >>> 16) ^ x) >>> 0);
  return ((h ^ (h >>> 16)) >>> 0) / 4294967296;
}

// ------ change key
function xfKey(snap) {
  const texts = snap.notes.map((n) => `${n.s},${n.p},${n.l},${n.v},${n.r !== 0 ? n.r : 1}`);
  let key = texts.sort().join(';');
  key += `|${snap.density}|${snap.prob}|${snap.seed}`;
  if (snap.div > 1) key += `|div${snap.div}`;
  for (const [k, v] of [...snap.divVel].sort((a, b) => a[0] - b[0])) key += `|v${k}:${v}`;
  return key;
}

const awkward = [0.1 + 0.2, 1 / 3, 1e21, 1e-7, 5e-324, -0, NaN, 0, 1, 2.5, 60, 0.8, -1, 123456789012, 1e300,
                 Infinity, -Infinity, 0.30000000000000004, 2 / 3, 1e-6, 123e-20];
const num = () => (rnd() < 0.5 ? pick(awkward) : rint(128));
const keyLines = [];
for (let i = 0; i < 160; ++i) {
  const notes = [];
  for (let j = rint(6); j > 0; --j) notes.push({ s: num(), l: num(), p: num(), v: num(), r: pick([0, 0, 2, 2.5, 3, 16]) });
  // Equal notes and notes that differ in one field only, to test the sort.
  if (notes.length && rnd() < 0.3) notes.push({ ...notes[0], v: num() });
  const divVel = new Map();
  for (let j = rint(4); j > 0; --j) divVel.set(rint(16), num());
  const snap = { notes, density: num(), prob: num(), seed: num(), div: pick([0, 1, 2, 3, 2.5, NaN, 1e21, 16, -0]), divVel };
  const f = [enc(snap.density), enc(snap.prob), enc(snap.seed), enc(snap.div), divVel.size];
  for (const [k, v] of divVel) f.push(k, enc(v));
  f.push(notes.length);
  for (const n of notes) f.push(enc(n.s), enc(n.l), enc(n.p), enc(n.v), enc(n.r));
  keyLines.push(`${f.join(' ')}\t${xfKey(snap)}`);
}

// ------ DIV
function xfDiv(notes, start, length, n) {
  const pos = notes.map((x) => ((((x.s - (start - 1)) % 16) + 16) % 16));
  const insideIdx = notes.map((_, i) => i).filter((i) => pos[i] < length);
  if (!insideIdx.length) return notes.map((x, i) => ({ ...x, src: i }));
  const out = [];
  notes.forEach((x, i) => { if (!(pos[i] < length)) out.push({ ...x, src: i }); });
  const onsets = [...new Set(insideIdx.map((i) => pos[i]))].sort((a, b) => a - b);
  onsets.forEach((onset, oi) => {
    const next = oi + 1 < onsets.length ? onsets[oi + 1] : onsets[0] + length;
    const gap = next - onset;
    for (const i of insideIdx) {
      if (pos[i] !== onset) continue;
      const x = notes[i];
      if (n > gap) { out.push({ ...x, src: i }); continue; }
      const starts = [];
      for (let k = 0; k < n; ++k) {
        const q = onset + Math.round(gap * k / n);
        if (!starts.includes(q)) starts.push(q);
      }
      starts.forEach((q, j) => {
        const end = j + 1 < starts.length ? starts[j + 1] : onset + gap;
        out.push({ s: ((q % length) + start - 1) % 16, l: Math.max(1, Math.min(end - q, Math.ceil(x.l / n))),
                   p: x.p, v: x.v, r: x.r > 1 ? x.r : 0, src: i });
      });
    }
  });
  return out;
}

const onsets = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0.5, 2.25, 7.75, -1, -3.5, 16, 18, 31.5];
const divLines = [];
const noteFields = (n) => [enc(n.s), enc(n.l), enc(n.p), enc(n.v), enc(n.r)];
for (let i = 0; i < 200; ++i) {
  const start = 1 + rint(16);
  const length = pick([16, 16, 8, 1 + rint(16)]);
  const n = pick([2, 2, 3, 4, 5, 7, 16, 2.5, 3.5]);
  const notes = [];
  for (let j = 1 + rint(8); j > 0; --j)
    notes.push({ s: pick(onsets), l: pick([1, 2, 3, 16, 0.5, 5]), p: 40 + rint(40), v: pick([1, 0.5, 0.8]), r: pick([0, 0, 2, 3]) });
  const out = xfDiv(notes, start, length, n);
  const f = [start, length, enc(n), notes.length];
  for (const x of notes) f.push(...noteFields(x));
  const g = [out.length];
  for (const x of out) g.push(...noteFields(x), x.src);
  divLines.push(`${f.join(' ')}\t${g.join(' ')}`);
}

// ------ DENSITY (div 0: the play list is the pattern's notes; div 3: the pieces)
function densityKeep(seed, density, list) {
  if (density >= 100) return null;
  const count = list.length;
  const keep = Math.round(count * density / 100);
  const prio = (x) => xfHash(seed, x.s, x.p, 7) + (x.s % 4 === 0 ? 1 : 0) + (x.s % 8 === 0 ? 0.5 : 0);
  const ranked = list.map((x, i) => ({ i, pr: prio(x) })).sort((a, b) => b.pr - a.pr);
  if (!(keep > 0)) return [];
  return ranked.slice(0, Math.min(keep, count)).map((e) => e.i).sort((a, b) => a - b);
}
const densLines = [];
for (let i = 0; i < 200; ++i) {
  const seed = pick([1, 7, 42, 999, -5, 123456, 2 ** 31, 3.7]);
  const density = pick([0, 12.5, 25, 37.5, 50, 62.5, 75, 87.5, 99.9, 33.333333333333336, 10, 90, -5, NaN, 100]);
  const div = pick([0, 0, 0, 3]);
  const notes = [];
  for (let j = 1 + rint(20); j > 0; --j) {
    // Every third note copies an earlier onset and pitch: equal hashes, so equal priorities.
    if (notes.length && j % 3 === 0) { const o = pick(notes); notes.push({ ...o, l: pick([1, 2]) }); continue; }
    notes.push({ s: pick([...onsets.slice(0, 16), 0.5, 2.25]), l: 1, p: 48 + rint(24), v: 1, r: 0 });
  }
  const list = div > 1 ? xfDiv(notes, 1, 16, div) : notes;
  const kept = densityKeep(seed, density, list);
  const f = [enc(seed), enc(density), div, notes.length];
  for (const x of notes) f.push(...noteFields(x));
  densLines.push(`${f.join(' ')}\t${kept === null ? 'all' : [kept.length, ...kept].join(' ')}`);
}

writeFileSync('key.txt', keyLines.join('\n') + '\n');
writeFileSync('div.txt', divLines.join('\n') + '\n');
writeFileSync('density.txt', densLines.join('\n') + '\n');
