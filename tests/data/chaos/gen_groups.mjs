// Writes group_keys.txt: onsets near the thousandth ties and the event group key
// Math.round(s * 1000) that node gives them. One line per onset: "s key".
// Run: node gen_groups.mjs
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const view = new DataView(new ArrayBuffer(8));
function step(x, ulps) {
  view.setFloat64(0, x);
  view.setBigInt64(0, view.getBigInt64(0) + BigInt(x < 0 ? -ulps : ulps));
  return view.getFloat64(0);
}

let seed = 35102;
const rnd = () => { seed = (Math.imul(seed, 1103515245) + 12345) >>> 0; return seed / 4294967296; };

const lines = [];
for (let i = 0; i < 250; ++i) {
  const k = Math.floor(rnd() * 40000) - 4000;
  const tie = (k + 0.5) / 1000;
  for (const u of [-1, 0, 1]) lines.push(step(tie, u));
  lines.push(k / 1000);
}
lines.push(-0.0005, -0.0004, 0.0004, 0.0005, 0.00049, 0.0006);
writeFileSync(join(dirname(fileURLToPath(import.meta.url)), 'group_keys.txt'),
  lines.map((s) => `${s} ${Math.round(s * 1000)}`).join('\n') + '\n');
