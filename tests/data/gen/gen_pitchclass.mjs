// The generator's floating pitch class ((p % 12) + 12) % 12 from node, over negative,
// fractional, huge and non-finite pitches. Run: node gen_pitchclass.mjs > pitchclass_vectors.txt
// Each line: pitch and pitch class as 16 hex digits of their bits.
const buf = new DataView(new ArrayBuffer(8));
const hex = (x) => { buf.setFloat64(0, x); return buf.getBigUint64(0).toString(16).padStart(16, '0'); };
const xs = [0, -0, -12, -1, -11.5, -13, -24.000000000000004, -1e-17, -5e-324, 1e-17, 11.999999999999998,
  -11.999999999999998, 1e300, -1e300, 2 ** 53 + 2, -(2 ** 53) - 2, NaN, Infinity, -Infinity, 60.5, -60.25];
let s = 987654321;
for (let i = 0; i < 200; ++i) {
  s = (Math.imul(s, 1103515245) + 12345) >>> 0;
  const whole = (s % 400) - 250;
  s = (Math.imul(s, 1103515245) + 12345) >>> 0;
  xs.push(i % 2 ? whole : whole + (s % 1000) / 1000 - 0.5);
}
for (const x of xs) console.log(`${hex(x)} ${hex(((x % 12) + 12) % 12)}`);
