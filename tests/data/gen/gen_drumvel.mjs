// Drum arithmetic from node: for a grid of energies, the six velocities
// clamp(round3(k * (0.78 + 0.15 e)), 0.2, 1) and the two hat tables of each drum kind;
// then R(x) and the on-the-beat test over generated times; then floor(q * len / 16).
// Run: node gen_drumvel.mjs > drumvel_vectors.txt
// Lines: "vel e k v", "beat t R(t) onbeat(0/1)", "pos q len step"; numbers as 16 hex digits.
const buf = new DataView(new ArrayBuffer(8));
const hex = (x) => { buf.setFloat64(0, x); return buf.getBigUint64(0).toString(16).padStart(16, '0'); };
const R = (x) => Math.round(x);
const round3 = (x) => R(1000 * x) / 1000;
const clamp = (x) => Math.min(1, Math.max(0.2, x));
const ks = [1.0, 0.95, 0.85, 0.8, 0.7, 0.6, 0.55, 0.9, 0.62];
const energies = [0.5, 0.3, 0.1, -0.8, 0.35, -0.45, 0.15, -0.15];
for (let i = -100; i <= 100; i += 4) energies.push(i / 100);
for (const e of energies) {
  const base = 0.78 + 0.15 * e;
  for (const k of ks) console.log(`vel ${hex(e)} ${hex(k)} ${hex(clamp(round3(k * base)))}`);
}
let s = 4242;
const rnd = () => { s = (Math.imul(s, 1103515245) + 12345) >>> 0; return s / 4294967296; };
const ts = [0, 4, 3.995, 4.0099, 4.01, 3.99, 8.005, -4, -3.995, 2.5, 7.5, 11.5, 15.999, 16.004];
for (let i = 0; i < 150; ++i) ts.push(Math.round(rnd() * 64000) / 1000 - 16);
for (const t of ts) {
  const r = R(t);
  console.log(`beat ${hex(t)} ${hex(r)} ${Math.abs(t - r) < 0.01 && r % 4 === 0 ? 1 : 0}`);
}
for (let len = 1; len <= 16; ++len)
  for (let q = 0; q < 16; ++q) console.log(`pos ${hex(q)} ${hex(len)} ${hex(Math.floor(q * len / 16))}`);
for (const len of [7.5, 12.25, 0.5, 15.9])
  for (let q = 0; q < 16; ++q) console.log(`pos ${hex(q)} ${hex(len)} ${hex(Math.floor(q * len / 16))}`);
