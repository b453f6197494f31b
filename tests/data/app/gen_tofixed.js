// Writes tofixed_vectors.txt: Number.prototype.toFixed over generated doubles, for the
// fixed-decimal helper of the hub. The doubles come from a splitmix64 stream (see
// doubleAt, mirrored by the C++ test); a negative number that rounds to zero is written
// without its "-", as the helper prints it.
// Line 1: "count N" . Lines 2-22: "d <digits> <FNV-1a-32 of every text + "\n">".
// Then sample lines "<double bits hex> <digits> <text>" for reading a failure.
// Run: node gen_tofixed.js > tofixed_vectors.txt
const M = (1n << 64n) - 1n;
const GAMMA = 0x9E3779B97F4A7C15n;
const N = 250000;

function splitmix64(v) {
  let z = (v + GAMMA) & M;
  z = ((z ^ (z >> 30n)) * 0xBF58476D1CE4E5B9n) & M;
  z = ((z ^ (z >> 27n)) * 0x94D049BB133111EBn) & M;
  return z ^ (z >> 31n);
}

const view = new DataView(new ArrayBuffer(8));
const fromBits = (b) => { view.setBigUint64(0, b); return view.getFloat64(0); };
const toBits = (x) => { view.setFloat64(0, x); return view.getBigUint64(0); };

// The i-th double for the stream value r; six kinds in turn.
function doubleAt(i, r) {
  const neg = (r >> 63n) === 1n;
  switch (i % 6) {
  case 0: // any bit pattern: tiny, huge, NaN and infinities included
    return fromBits(r);
  case 1: { // 53 random bits scaled by a power of ten 1e-10 .. 1e21
    const e = Number(r & 31n) - 10;
    return Number(r >> 11n) * 2 ** -53 * Number('1e' + e);
  }
  case 2: { // decimal texts ending in 5: the ties of toFixed as written by people
    const len = Number((r >> 20n) % 16n);
    const frac = len ? ((r >> 24n) % 10n ** BigInt(len)).toString().padStart(len, '0') : '';
    return Number((neg ? '-' : '') + String(r % 100000n) + '.' + frac + '5');
  }
  case 3: // exact quarters around zero
    return Number(r % 2001n) / 4 - 250;
  case 4: { // negative numbers 1e-25 .. 1e5
    const e = Number(r % 31n) - 25;
    return -(Number(r >> 11n) * 2 ** -53 * Number('1e' + e));
  }
  default: { // random mantissa, exponent 2^-30 .. 2^69, random sign
    const exp = 993n + (r >> 52n) % 100n;
    return fromBits((r & ((1n << 52n) - 1n)) | (exp << 52n) | (r & (1n << 63n)));
  }
  }
}

function text(x, d) {
  const s = x.toFixed(d);
  return /^-[0.]*$/.test(s) ? s.slice(1) : s;
}

const hashes = new Array(21).fill(0x811c9dc5);
const samples = [];
let v = 0x5EEDn;
for (let i = 0; i < N; i++) {
  const r = splitmix64(v);
  v = (v + GAMMA) & M;
  const x = doubleAt(i, r);
  for (let d = 0; d <= 20; d++) {
    const s = text(x, d) + '\n';
    let h = hashes[d];
    for (let k = 0; k < s.length; k++) {
      h ^= s.charCodeAt(k);
      h = Math.imul(h, 0x01000193) >>> 0;
    }
    hashes[d] = h;
  }
  if (i < 420) samples.push(toBits(x).toString(16).padStart(16, '0') + ' ' + (i % 21) + ' ' + text(x, i % 21));
}
console.log('count ' + N);
hashes.forEach((h, d) => console.log('d ' + d + ' ' + h.toString(16).padStart(8, '0')));
samples.forEach((s) => console.log(s));
