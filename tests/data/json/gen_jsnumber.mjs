// Makes jsnumber.txt (node's String(x) for chosen classes of doubles, one text per line; the
// text reads back to x, so it also names the double) and jsnumber_random.txt (FNV-1a 64
// hashes of String(x) for a long splitmix64-driven run of doubles, see the test for the rule).
// Run: node gen_jsnumber.mjs   (from this folder)
import { writeFileSync } from 'node:fs';

const M64 = (1n << 64n) - 1n;
const view = new DataView(new ArrayBuffer(8));
const fromBits = (b) => { view.setBigUint64(0, b & M64); return view.getFloat64(0); };
const toBits = (x) => { view.setFloat64(0, x); return view.getBigUint64(0); };
const next = (x, k) => fromBits(toBits(x) + BigInt(k)); // k ulps away from a positive x

let s32 = 0x2545f491;
function rnd() { // mulberry32: uniform in [0, 1)
  s32 = (s32 + 0x6d2b79f5) | 0;
  let t = s32;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const rint = (n) => Math.floor(rnd() * n);
const randBits = () => (BigInt(rint(2 ** 32)) << 32n) | BigInt(rint(2 ** 32));

const xs = [];
// Every power of two.
for (let e = -1074; e <= 1023; ++e) xs.push(2 ** e);
// Layout borders and powers of ten with their neighbours.
for (const b of [1e21, 1e-7, 1e-6, 1e20, 1, 9007199254740992, 5e-324, 2.2250738585072014e-308,
                 1.7976931348623157e308])
  for (let k = -3; k <= 3; ++k) {
    const v = next(b, k);
    if (Number.isFinite(v) && v > 0) xs.push(v, -v);
  }
for (let k = -323; k <= 308; ++k) {
  const p = Number(`1e${k}`);
  xs.push(p, next(p, 1), next(p, -1));
}
// Integers of every size, and around 2^53.
for (let i = 0; i < 1000; ++i) xs.push(Math.floor(rnd() * 2 ** rint(70)) * (rnd() < 0.5 ? -1 : 1));
for (let k = -20; k <= 20; ++k) xs.push(2 ** 53 + k);
// Short decimals of many scales.
for (let i = 0; i < 2500; ++i) xs.push(Number(`${rint(10 ** (1 + rint(7)))}e${rint(60) - 40}`));
// Subnormals and random bit patterns (NaN and infinity patterns included).
for (let i = 0; i < 500; ++i) xs.push(fromBits(randBits() & ((1n << 52n) - 1n)));
for (let i = 0; i < 2500; ++i) xs.push(fromBits(randBits()));
xs.push(0, NaN, Infinity, -Infinity, 0.1 + 0.2, 123.456, -2.5e-10);

writeFileSync('jsnumber.txt', xs.map((x) => String(x)).join('\n') + '\n');

// The long run: splitmix64 from seed 1; even draws are raw bit patterns, odd draws keep sign
// and mantissa but narrow the exponent to 2^-70 .. 2^89, where every layout occurs.
const COUNT = 1000000, CHUNK = 2000;
let state = 1n;
function splitmix() {
  state = (state + 0x9e3779b97f4a7c15n) & M64;
  let z = state;
  z = ((z ^ (z >> 30n)) * 0xbf58476d1ce4e5b9n) & M64;
  z = ((z ^ (z >> 27n)) * 0x94d049bb133111ebn) & M64;
  return z ^ (z >> 31n);
}
// FNV-1a 64 in two 32-bit halves (BigInt per byte would be slow).
let hHi = 0xcbf29ce4, hLo = 0x84222325;
function fnvByte(c) {
  hLo = (hLo ^ c) >>> 0;
  // multiply (hHi:hLo) by 0x100000001b3 = 2^40 + 0x1b3
  const lo = hLo * 0x1b3, loLow = lo % 4294967296, carry = Math.floor(lo / 4294967296);
  const hi = (hHi * 0x1b3 + carry + ((hLo << 8) >>> 0)) % 4294967296;
  hLo = loLow >>> 0;
  hHi = hi >>> 0;
}
const lines = [`${COUNT} ${CHUNK}`];
for (let i = 0; i < COUNT; ++i) {
  let b = splitmix();
  if (i % 2 === 1) b = (b & ~(0x7ffn << 52n)) | (BigInt(953 + Number((b >> 52n) & 0x7ffn) % 160) << 52n);
  const t = String(fromBits(b)) + '\n';
  for (let j = 0; j < t.length; ++j) fnvByte(t.charCodeAt(j));
  if ((i + 1) % CHUNK === 0) {
    lines.push(hHi.toString(16).padStart(8, '0') + hLo.toString(16).padStart(8, '0'));
    hHi = 0xcbf29ce4; hLo = 0x84222325;
  }
}
writeFileSync('jsnumber_random.txt', lines.join('\n') + '\n');
