// The mood a slider value gives: Math.min(100, Math.max(-100, Math.round(x))) / 100, with
// -0 stored as 0. Run: node gen_mood.mjs > mood_vectors.txt
// Each line: the slider value and the mood value as 16 hex digits of their bits.
const buf = new DataView(new ArrayBuffer(8));
const hex = (x) => { buf.setFloat64(0, x); return buf.getBigUint64(0).toString(16).padStart(16, '0'); };
const xs = [0, -0, 0.4, -0.4, 0.5, -0.5, 37.5, -37.5, 2.5, -2.5, 99.5, -99.5, 100.49, -100.5, 250, -250,
  1e300, -1e300, Infinity, -Infinity, 0.49999999999999994, -0.49999999999999994, 12.345, -66.6];
let s = 12345;
for (let i = 0; i < 120; ++i) {
  s = (Math.imul(s, 1103515245) + 12345) >>> 0;
  xs.push(((s % 50001) - 25000) / 100);        // -250.00 .. 250.00 by 0.01
  s = (Math.imul(s, 1103515245) + 12345) >>> 0;
  xs.push(((s % 2001) - 1000) / 2 / 4);        // quarters, many halves
}
for (const x of xs) console.log(`${hex(x)} ${hex(Math.min(100, Math.max(-100, Math.round(x))) / 100 + 0)}`);
