// Melody arithmetic from node: ranges, legato factors and velocities over a grid of
// moods, and the R(100 * start) onset keys over generated starts.
// Run: node gen_melody.mjs > melody_vectors.txt
// Lines: "mel v e low high legato velOn velOff", "key start R(100*start)"; numbers as hex bits.
const buf = new DataView(new ArrayBuffer(8));
const hex = (x) => { buf.setFloat64(0, x); return buf.getBigUint64(0).toString(16).padStart(16, '0'); };
const R = (x) => Math.round(x);
const round3 = (x) => R(1000 * x) / 1000;
const vel = (base, on) => Math.max(0.25, Math.min(1.0, round3(base + (on ? 0.1 : 0))));
const moods = [];
for (let v = -1; v <= 1.0001; v += 0.25) for (let e = -1; e <= 1.0001; e += 0.25) moods.push([v, e]);
moods.push([0.5, 0], [-0.5, 0], [0.1, 0.1], [-0.1, 0.05], [0.3, -0.45]);
for (const [v, e] of moods) {
  const shift = R(2 * e + 3 * v);
  const legato = 0.90 - 0.32 * Math.max(0, e) + 0.06 * Math.max(0, -e);
  console.log(['mel', v, e, 60 + shift, 81 + shift, legato, vel(0.72 + 0.12 * e, true),
    vel(0.72 + 0.12 * e, false)].map((x, k) => k ? hex(x) : x).join(' '));
}
let s = 31337;
const rnd = () => { s = (Math.imul(s, 1103515245) + 12345) >>> 0; return s / 4294967296; };
const starts = [4.001, 4.004, 4.006, 4.005, 0.005, -0.005, 15.995, 2.675, 1.005, 0.015];
for (let i = 0; i < 120; ++i) starts.push(Math.round(rnd() * 1600000) / 100000);
for (const x of starts) console.log(['key', hex(x), hex(R(100 * x))].join(' '));
