// Writes render_sig.tsv: hex of a text's UTF-8 bytes, tab, its render signature, computed
// with BigInt (FNV-1a step, standard 64-bit prime, start 0x14650fb0739d0383).
// Run: node make_render_sig.mjs > render_sig.tsv
const M = (1n << 64n) - 1n;
function sig(bytes) {
  let h = 0x14650fb0739d0383n;
  for (const b of bytes) { h ^= BigInt(b); h = (h * 0x100000001b3n) & M; }
  return h.toString(16).padStart(16, '0');
}
let x = 20261212;
const rnd = (n) => { x = (Math.imul(x, 1664525) + 1013904223) >>> 0; return x % n; };
const texts = ['', 'abc', '{"start":1,"length":16}', 'é', '\u00ff\u0080', 'ÄÖÜ ☃ 𝄞'];
for (let t = 0; t < 24; t++) {
  const len = rnd(40);
  const bytes = [];
  for (let i = 0; i < len; i++) bytes.push(rnd(4) === 0 ? 0x80 + rnd(128) : 0x20 + rnd(95));
  texts.push(Buffer.from(bytes));
}
for (const t of texts) {
  const b = Buffer.isBuffer(t) ? t : Buffer.from(t, 'utf8');
  console.log(b.toString('hex') + '\t' + sig(b));
}
