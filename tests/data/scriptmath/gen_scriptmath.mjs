// Reference results of Math.round, Math.min, Math.max, ToInt32 (x | 0), ToUint32 (x >>> 0)
// and % from node, for the script-number helpers' test. Run: node gen_scriptmath.mjs > scriptmath.txt
// Each line: op, then input and output doubles as 16 hex digits of their bits.
const buf = new DataView(new ArrayBuffer(8));
const hex = (x) => { buf.setFloat64(0, x); return buf.getBigUint64(0).toString(16).padStart(16, '0'); };
let s = 0x2545F491n;
const rnd = () => { s ^= s << 13n; s &= 0xFFFFFFFFFFFFFFFFn; s ^= s >> 7n; s ^= s << 17n; s &= 0xFFFFFFFFFFFFFFFFn; return s; };
const fromBits = (b) => { buf.setBigUint64(0, b); return buf.getFloat64(0); };
const specials = [0, -0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
  4503599627370495.5, -4503599627370495.5, 4503599627370497, 2 ** 31, -(2 ** 31), 2 ** 31 - 1, 2 ** 31 + 0.5,
  2 ** 32, -(2 ** 32), 2 ** 32 - 1, 2 ** 32 + 1, 2 ** 53, 2 ** 64, 1e21, -1e21, 1e300, 5e-324, -5e-324,
  Number.MAX_VALUE, -Number.MAX_VALUE, NaN, Infinity, -Infinity, 0.1, -0.1, 3, -3, 7.25, -7.75, 1e-7];
const xs = [...specials];
for (let i = 0; i < 300; ++i) {
  const r = rnd();
  const e = Number(r % 80n) - 20;          // magnitudes 1e-20 .. 1e60 around the 2^31/2^32 borders
  const m = Number(r >> 11n) / 2 ** 53;
  xs.push((r & 1n ? -1 : 1) * m * 10 ** (e / 4));
}
for (let i = 0; i < 100; ++i) xs.push(fromBits(rnd()));
for (let i = 0; i < 100; ++i) xs.push(Math.round((Number(rnd() % 2000001n) - 1000000)) / 2);
const out = [];
for (const x of xs) {
  out.push(`round ${hex(x)} ${hex(Math.round(x))}`);
  out.push(`int32 ${hex(x)} ${hex(x | 0)}`);
  out.push(`uint32 ${hex(x)} ${hex(x >>> 0)}`);
}
for (let i = 0; i < 500; ++i) {
  const a = xs[Number(rnd() % BigInt(xs.length))], b = xs[Number(rnd() % BigInt(xs.length))];
  out.push(`min ${hex(a)} ${hex(b)} ${hex(Math.min(a, b))}`);
  out.push(`max ${hex(a)} ${hex(b)} ${hex(Math.max(a, b))}`);
  out.push(`rem ${hex(a)} ${hex(b)} ${hex(a % b)}`);
}
for (const a of specials) for (const b of [0, -0, 1, -1, NaN, Infinity, -Infinity, 0.5, 3, -3]) {
  out.push(`min ${hex(a)} ${hex(b)} ${hex(Math.min(a, b))}`);
  out.push(`max ${hex(a)} ${hex(b)} ${hex(Math.max(a, b))}`);
  out.push(`rem ${hex(a)} ${hex(b)} ${hex(a % b)}`);
}
console.log(out.join('\n'));
