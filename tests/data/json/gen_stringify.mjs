// Makes stringify.txt: one generated value per line, as a JSON array of five strings: the
// compact text (JSON.stringify(v)), then JSON.stringify(v, null, n) for n = 1 .. 4.
// Object keys never look like array indices (node would reorder those), strings hold no lone
// surrogates (node escapes those), and numbers avoid the powers of two whose shortest text is
// not the nearest one of its length (written with one digit more here).
// Run: node gen_stringify.mjs   (from this folder)
import { writeFileSync } from 'node:fs';

let s32 = 0x68e31da4;
function rnd() { // mulberry32
  s32 = (s32 + 0x6d2b79f5) | 0;
  let t = s32;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const rint = (n) => Math.floor(rnd() * n);
const pick = (a) => a[rint(a.length)];
const view = new DataView(new ArrayBuffer(8));

function awkwardPowerOfTwo(x) {
  view.setFloat64(0, x);
  const mantissaZero = (view.getUint32(0) & 0xfffff) === 0 && view.getUint32(4) === 0;
  return mantissaZero && String(Math.abs(x)).replace(/e.*/, '').replace('.', '').length >= 16;
}

function number() {
  for (;;) {
    const f = rnd();
    let x;
    if (f < 0.3) x = rint(2000) - 1000;
    else if (f < 0.55) x = Number(`${rint(10 ** (1 + rint(6)))}e${rint(30) - 20}`);
    else if (f < 0.65) x = pick([0, -0, 1e21, 1e-7, 5e-324, 1.7976931348623157e308, 2 ** 53, NaN, Infinity, -Infinity]);
    else {
      view.setUint32(0, rint(2 ** 32));
      view.setUint32(4, rint(2 ** 32));
      x = view.getFloat64(0);
    }
    if (!awkwardPowerOfTwo(x)) return rnd() < 0.3 ? -x : x;
  }
}

function string() {
  const n = rint(8);
  let s = '';
  for (let i = 0; i < n; ++i) {
    const f = rnd();
    if (f < 0.5) s += pick([...'abcxyz019 /:']);
    else if (f < 0.7) s += String.fromCharCode(rint(0x20));
    else if (f < 0.8) s += pick(['"', '\\', '\x7f', '\u00e9', '\u20ac']);
    else if (f < 0.9) s += String.fromCharCode(0x80 + rint(0xd800 - 0x80));
    else s += String.fromCodePoint(0x10000 + rint(0x100000));
  }
  return s;
}

function value(depth) {
  const f = rnd();
  if (depth >= 3 || f < 0.5) {
    const g = rnd();
    if (g < 0.1) return null;
    if (g < 0.2) return rnd() < 0.5;
    if (g < 0.6) return number();
    return string();
  }
  const n = rint(5);
  if (f < 0.75) return Array.from({ length: n }, () => value(depth + 1));
  const o = {};
  for (let i = 0; i < n; ++i) o[pick(['k', 'name', '', 'x y', '\u00e9', '"q"']) + string().replace(/^[0-9]/, '_')] = value(depth + 1);
  return o;
}

const lines = [];
for (let i = 0; i < 160; ++i) {
  const v = i % 3 === 0 ? [value(1), value(1)] : value(0);
  lines.push(JSON.stringify([0, 1, 2, 3, 4].map((n) => JSON.stringify(v, null, n))));
}
writeFileSync('stringify.txt', lines.join('\n') + '\n');
