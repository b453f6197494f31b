// Writes key_order.txt: numeric key lists and the order node's Object.keys lists
// them in, for jsKeyOrder. One line per list: "k k k ... | k k ...", -0 written "-0".
// Run: node gen_keyorder.mjs
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const POOL = [-0, 0, 1, 2, 3, 5, 8, 12, 16, 64, 2.5, 0.25, -1, -3, -2.5, 4294967294, 4294967295,
  4294967296, 2 ** 53, 1e21, 1.5e-7, NaN, Infinity, -Infinity];
let seed = 35104;
const rnd = (n) => { seed = (Math.imul(seed, 1103515245) + 12345) >>> 0; return Math.floor(seed / 4294967296 * n); };
const text = (x) => (Object.is(x, -0) ? '-0' : String(x));

const lines = [[5, -0, 3, 4294967295, 4294967294, 2.5, 1]];
for (let i = 0; i < 400; ++i) {
  const n = rnd(12);
  const list = [];
  for (let k = 0; k < n; ++k) list.push(rnd(3) === 0 ? rnd(40) : POOL[rnd(POOL.length)]);
  lines.push(list);
}
const out = lines.map((list) => {
  const o = {};
  for (const k of list) o[k] = 1;
  return list.map(text).join(' ') + ' | ' + Object.keys(o).map((k) => text(Number(k))).join(' ');
});
writeFileSync(join(dirname(fileURLToPath(import.meta.url)), 'key_order.txt'), out.join('\n') + '\n');
