// Writes fit_order.txt: note start lists with many equal starts and the order in which
// node's stable Array.prototype.sort with (a, b) => a.s - b.s lists their indexes, for the
// SCALE TO GRID order. One line per list: "s s s ... | i i i ...", -0 written "-0".
// Run: node gen_fitorder.mjs
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const POOL = [0, -0, 0.25, 0.5, 1, 1, 2, 2.25, 3, 4, 7.5, 15, 15.75, Infinity, -Infinity];
let seed = 45107;
const rnd = (n) => { seed = (Math.imul(seed, 1103515245) + 12345) >>> 0; return Math.floor(seed / 4294967296 * n); };
const text = (x) => (Object.is(x, -0) ? '-0' : String(x));

const lines = [];
for (let i = 0; i < 100; ++i) {
  // Short pools make equal starts common; lists up to 40 go past insertion-sort runs.
  const width = 2 + rnd(POOL.length - 1);
  const n = rnd(41);
  const list = [];
  for (let k = 0; k < n; ++k) list.push({ s: POOL[rnd(width)], i: k });
  const sorted = list.slice().sort((a, b) => a.s - b.s);
  lines.push(list.map((x) => text(x.s)).join(' ') + ' | ' + sorted.map((x) => x.i).join(' '));
}
writeFileSync(join(dirname(fileURLToPath(import.meta.url)), 'fit_order.txt'), lines.join('\n') + '\n');
