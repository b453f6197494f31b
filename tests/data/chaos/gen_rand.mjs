// Writes rand_vectors.bin: the first two draws of chRand and the derived seed of
// chSeedOf for inputs that tests/chaos/ChRandTest.cpp regenerates with the same
// xorshift32 walk. A node transcription with |0, >>>0 and Math.imul is the oracle.
// Run: node gen_rand.mjs   (writes beside this script)
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const CASES = 20000;

function chRand(seed) {
  let s = seed >>> 0;
  if (s === 0) s = 0x9E3779B9;
  return () => {
    s = (s + 0x6D2B79F5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function mix(h) {
  h = Math.imul(h, 0x85EBCA6B) >>> 0;
  h = (h ^ (h >>> 13)) >>> 0;
  return Math.imul(h, 0xC2B2AE35) >>> 0;
}

function xfHash(a, b, c, d) {
  const k = [a, b, c, d].map((x) => ((x | 0) + 0x9E3779B9) >>> 0);
  let h = mix((k[0] ^ 0x811C9DC5) >>> 0);
  for (const x of k.slice(1)) h = mix((h ^ (h >>> 16) ^ x) >>> 0);
  return ((h ^ (h >>> 16)) >>> 0) / 4294967296;
}

const chSeedOf = (a, b, c) => Math.floor(xfHash(a, b, c, 805381) * 4294967296) >>> 0;

// The input walk; ChRandTest.cpp holds the same one.
let x = 2463534242;
function next() {
  x = (x ^ (x << 13)) >>> 0;
  x = (x ^ (x >>> 17)) >>> 0;
  x = (x ^ (x << 5)) >>> 0;
  return x;
}
const EDGES = [NaN, Infinity, -Infinity, 0, -0, 1, -1, 0.5, -0.5, 0.9999999999999999,
  -0.9999999999999999, 2147483647, 2147483648, -2147483648, -2147483649, 4294967295,
  4294967296, 4294967297, -4294967296, -4294967297, 4294967297.7, 2 ** 53, -(2 ** 53),
  2 ** 64, 1e300, -1e300, 5e-324, -5e-324, 1.7976931348623157e308, 2654435769, 805381];
const view = new DataView(new ArrayBuffer(8));
function value() {
  switch (next() % 8) {
    case 0: return EDGES[next() % EDGES.length];
    case 1: return next();
    case 2: return next() | 0;
    case 3: view.setUint32(0, next()); view.setUint32(4, next()); return view.getFloat64(0);
    case 4: return (next() / 4294967296 * 2 - 1) * 10;
    case 5: return (next() - 2147483648) * 2 ** (next() % 64);
    case 6: return EDGES[next() % EDGES.length] + (next() % 5) - 2;
    default: return ((next() % 2000) - 1000) * 4294967296 + (next() % 7) - 3 + 0.5 * (next() % 2);
  }
}

const out = Buffer.alloc(CASES * 12);
for (let i = 0; i < CASES; ++i) {
  const r = chRand(value());
  out.writeUInt32LE(r() * 4294967296, i * 12);
  out.writeUInt32LE(r() * 4294967296, i * 12 + 4);
  out.writeUInt32LE(chSeedOf(value(), value(), value()), i * 12 + 8);
}
writeFileSync(join(dirname(fileURLToPath(import.meta.url)), 'rand_vectors.bin'), out);
