// Makes the bake reference vectors from a plain script transcription of the bake rules, run on
// node's own numbers (Math.round, Array.prototype.sort, which is stable):
//   pieces.txt     the starts and lengths one note bakes to, each rounded to three decimals
//                  (Math.round(x * 1000) / 1000), ties and near-ties included
//   nooverlap.txt  lists of notes before and after the overlap cleaner (ties in pitch, start
//                  and length, so the stable order decides which note survives)
// Numbers are written as String(x), which reads back exactly.
// Line layouts are described in tests/app/base/BakeReferenceTest.cpp.
// Run: node gen_bake.mjs   (from this folder)
import { writeFileSync } from 'node:fs';

let s32 = 0x5eed0b4e;
function rnd() { // mulberry32: uniform in [0, 1)
  s32 = (s32 + 0x6d2b79f5) | 0;
  let t = s32;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const rint = (n) => Math.floor(rnd() * n);
const pick = (xs) => xs[rint(xs.length)];
const round3 = (x) => Math.round(x * 1000) / 1000;
const isTie = (x) => Number.isFinite(x) && x * 1000 - Math.floor(x * 1000) === 0.5;

// ------ One note's pieces: start i + o + j * q, length 0.85 * q or q for the last piece
// (a forward pass of 16 steps, so a note of step k plays at position i = k - 1).
const offsets = [0, 0.0625, 0.1875, 0.3125, 0.4375, 0.5625, 0.9375, 0.0005, 0.0015, 0.0025, 0.1235,
  0.2225, 0.675, 0.005, 0.015, 0.9995, 1 / 3, 2 / 3, 0.1, 0.7];
const lengths = [1, 0.25, 0.125, 0.375, 0.0625, 0.1875, 0.003, 1.0005, 0.5005, 2.675, 1 / 3, 0.1, 3];
const ratchets = [0, 1, 2, 3, 4, 5, 7, 1.5];
const pieces = [];
let startTies = 0, lengthTies = 0;
for (let c = 0; c < 250; c++) {
  const step = rint(16);
  const o = rnd() < 0.8 ? pick(offsets) : rnd();
  const s = step + o;
  const l = rnd() < 0.8 ? pick(lengths) * (1 + rint(4)) : rnd() * 4;
  const r = pick(ratchets);
  const R = Math.max(r, 1);
  const off = s - Math.floor(s);
  const q = l / R;
  const out = [];
  for (let j = 0; j < R; j++) {
    const start = Math.floor(s) + off + j * q;
    const length = j + 1 >= R ? q : 0.85 * q;
    if (isTie(start)) startTies++;
    if (isTie(length)) lengthTies++;
    out.push(round3(start), round3(length));
  }
  pieces.push([s, l, r].map(String).join(' ') + '\t' + out.map(String).join(' '));
}
writeFileSync('pieces.txt', pieces.join('\n') + '\n');

// ------ The overlap cleaner
function noOverlap(notes) {
  const order = notes.map((_, i) => i);
  order.sort((a, b) => notes[a].p - notes[b].p || notes[a].s - notes[b].s || notes[b].l - notes[a].l);
  const dropped = new Set();
  for (let j = 1; j < order.length; j++) {
    let a = j - 1;
    while (a > 0 && dropped.has(order[a])) a--;
    if (dropped.has(order[a])) continue;
    const A = notes[order[a]], B = notes[order[j]];
    if (A.p !== B.p || A.rec || B.rec) continue;
    if (B.s > A.s) {
      if (B.s < A.s + A.l) A.l = round3(B.s - A.s);
    } else if (B.s === A.s) {
      A.v = Math.max(A.v, B.v);
      A.r = Math.max(A.r, B.r);
      dropped.add(order[j]);
    }
  }
  return notes.filter((_, i) => !dropped.has(i));
}
const lists = [];
for (let c = 0; c < 120; c++) {
  const count = 2 + rint(8);
  const notes = [];
  for (let i = 0; i < count; i++)
    notes.push({
      p: pick([60, 61, 62]),
      s: pick([0, 0.5, 1, 1.0005, 2, 2.25, 3, 2.0625]),
      l: pick([0.5, 1, 2, 4, 1.0625, 1 / 3]),
      v: pick([0.3, 0.5, 0.8, 1]),
      r: pick([0, 1, 2, 3]),
      rec: rnd() < 0.1,
    });
  const before = notes.map((n) => [n.p, n.s, n.l, n.v, n.r, n.rec ? 1 : 0].map(String).join(' '));
  const after = noOverlap(notes.map((n) => ({ ...n })))
    .map((n) => [n.p, n.s, n.l, n.v, n.r, n.rec ? 1 : 0].map(String).join(' '));
  lists.push(before.join(' ') + '\t' + after.join(' '));
}
writeFileSync('nooverlap.txt', lists.join('\n') + '\n');
console.log(`pieces: ${pieces.length} notes, ${startTies} start ties, ${lengthTies} length ties; ` +
  `nooverlap: ${lists.length} lists`);
