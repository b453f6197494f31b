// Makes round.txt: one value per line and node's rounding of it, halves away from zero,
// as "x r" with both printed exactly (String(x), "-0" for negative zero).
// Run: node gen_round.mjs   (from this folder)
import { writeFileSync } from 'node:fs';

let s32 = 0x2f6b91c3;
function rnd() { // mulberry32
  s32 = (s32 + 0x6d2b79f5) | 0;
  let t = s32;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const show = (x) => (Object.is(x, -0) ? '-0' : String(x));
const roundAway = (x) => Math.sign(x) * Math.round(Math.abs(x));

const xs = [0, -0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
  2.4999999999999996, -2.5000000000000004, 4503599627370495.5, -4503599627370495.5, 2 ** 52, 2 ** 53,
  2147483647.5, -2147483648.5, 2147483646.5, 1e300, -1e300, 5e-324, -5e-324, NaN, Infinity, -Infinity];
for (let k = -40; k <= 40; ++k) xs.push(k + 0.5, k - 0.3, k + 0.3);
while (xs.length < 800) {
  const f = rnd();
  let x;
  if (f < 0.4) x = (Math.floor(rnd() * 4000) - 2000) / 2;     // many exact halves
  else if (f < 0.7) x = (rnd() - 0.5) * 10 ** Math.floor(rnd() * 12);
  else x = (rnd() - 0.5) * 2 ** Math.floor(rnd() * 60);
  xs.push(x);
}
writeFileSync('round.txt', xs.map((x) => `${show(x)} ${show(roundAway(x))}`).join('\n') + '\n');
