// Writes slotmix_vectors.txt: the slot-mix store text as JSON.stringify writes it, for
// volumes set through the slot volume setter (clamped with Math.min/Math.max) and OFF
// switches. Volumes come from a splitmix64 stream in four kinds (plain 0..1.25, tiny,
// out of range, few digits), so the text covers exponents and shortest digits.
// Line format: "<vol bits hex> x4 <off bits 0-15> <text>".
// Run: node gen_slotmix.js > slotmix_vectors.txt
const M = (1n << 64n) - 1n;
const GAMMA = 0x9E3779B97F4A7C15n;

function splitmix64(v) {
  let z = (v + GAMMA) & M;
  z = ((z ^ (z >> 30n)) * 0xBF58476D1CE4E5B9n) & M;
  z = ((z ^ (z >> 27n)) * 0x94D049BB133111EBn) & M;
  return z ^ (z >> 31n);
}

const view = new DataView(new ArrayBuffer(8));
const toBits = (x) => { view.setFloat64(0, x); return view.getBigUint64(0).toString(16).padStart(16, '0'); };
const unit = (r) => Number(r >> 11n) / 2 ** 53;

let state = 20n;
const next = () => { state = splitmix64(state); return state; };

function volumeAt(i) {
  const u = unit(next());
  switch (i % 4) {
  case 0: return u * 1.25;
  case 1: return u * 10 ** -(1 + Number(next() % 12n));
  case 2: return (u - 0.5) * 6;
  default: return Math.round(u * 1250) / 1000;
  }
}

const lines = [];
for (let row = 0; row < 64; ++row) {
  const vols = [0, 1, 2, 3].map((k) => volumeAt(row * 4 + k));
  const offs = Number(next() % 16n);
  const mix = vols.map((v, k) => ({ vol: Math.min(1.25, Math.max(0, v)), off: ((offs >> k) & 1) === 1 }));
  lines.push(vols.map(toBits).join(' ') + ' ' + offs + ' ' + JSON.stringify(mix));
}
process.stdout.write(lines.join('\n') + '\n');
