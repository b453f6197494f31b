// Makes parsenumber.txt: generated ASCII texts with node's parseFloat(t) and parseInt(t, 10).
// One case per line: the text as a JSON string, a tab, parseFloat's result, a tab, parseInt's
// result; results are String(x), except that negative zero is written "-0".
// Texts whose integer part reaches 2^53 are left out: there parseIntJs's digit-by-digit
// accumulation in a double rounds differently from node by design.
// Run: node gen_parsenumber.mjs   (from this folder)
import { writeFileSync } from 'node:fs';

let s32 = 0x1b873593;
function rnd() { // mulberry32
  s32 = (s32 + 0x6d2b79f5) | 0;
  let t = s32;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const rint = (n) => Math.floor(rnd() * n);
const pick = (a) => a[rint(a.length)];
const digits = (n) => Array.from({ length: n }, () => String(rint(10))).join('');

function integerPart() {
  const zeros = rnd() < 0.2 ? '0'.repeat(1 + rint(4)) : '';
  return zeros + digits(rint(16));
}

function text() {
  let t = '';
  const blanks = rint(4);
  for (let i = 0; i < blanks; ++i) t += pick([' ', '\t', '\n', '\v', '\f', '\r']);
  t += pick(['', '', '', '+', '-', '-', '+-', '--', '.']);
  const form = rnd();
  if (form < 0.12) {
    t += pick(['Infinity', 'infinity', 'Inf', 'INFINITY', 'NaN', 'nan', 'Infinit', 'Infinityy', '0x1F', '0X10', '0b1', 'e5', '.e1']);
  } else {
    t += integerPart();
    if (rnd() < 0.5) t += '.' + digits(rint(12));
    if (rnd() < 0.4) {
      t += pick(['e', 'E']) + pick(['', '', '+', '-', '++']);
      t += rnd() < 0.1 ? pick(['400', '308', '309', '-400', '324', '325']) : digits(rint(4));
    }
  }
  const tail = rint(4);
  for (let i = 0; i < tail; ++i) t += pick([...'0123456789.eE+- xpI\t,_']);
  return t;
}

// Short random strings over the interesting alphabet catch what the grammar misses.
function noise() {
  let t = '';
  const n = rint(7);
  for (let i = 0; i < n; ++i) t += pick([...'0123456789.eE+- \t\nxI']);
  return t;
}

const show = (x) => (Object.is(x, -0) ? '-0' : String(x));
const lines = [];
const seen = new Set();
while (lines.length < 6000) {
  const t = lines.length % 4 === 3 ? noise() : text();
  if (seen.has(t) || Math.abs(parseInt(t, 10)) >= 2 ** 53) continue;
  seen.add(t);
  lines.push(`${JSON.stringify(t)}\t${show(parseFloat(t))}\t${show(parseInt(t, 10))}`);
}
writeFileSync('parsenumber.txt', lines.join('\n') + '\n');
