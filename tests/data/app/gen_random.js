// Writes random_vectors.txt: the hub's default random source computed with BigInt.
// One line per seed: seed, FNV-1a-64 of the first 1000 splitmix64 outputs (each as 8
// little-endian bytes), FNV-1a-64 of the first 1000 xorshift128+ sums shifted right by 11
// (the 53-bit integers behind next()), then the first three outputs of each, the doubles
// as JavaScript prints them. Run: node gen_random.js > random_vectors.txt
const M = (1n << 64n) - 1n;
const GAMMA = 0x9E3779B97F4A7C15n;

function splitmix64(v) {
  let z = (v + GAMMA) & M;
  z = ((z ^ (z >> 30n)) * 0xBF58476D1CE4E5B9n) & M;
  z = ((z ^ (z >> 27n)) * 0x94D049BB133111EBn) & M;
  return z ^ (z >> 31n);
}

function fnv64(values) {
  let h = 0xcbf29ce484222325n;
  for (const v of values)
    for (let i = 0n; i < 8n; i++) {
      h ^= (v >> (8n * i)) & 0xffn;
      h = (h * 0x100000001b3n) & M;
    }
  return h;
}

const hex = (v) => v.toString(16).padStart(16, '0');
const seeds = [0n, 1n, M, 0x9E3779B9n * (1n << 32n) + 0x7F4A7C15n];
for (const seed of seeds) {
  const sm = [];
  let v = seed;
  for (let i = 0; i < 1000; i++) {
    sm.push(splitmix64(v));
    v = (v + GAMMA) & M;
  }
  let s0 = splitmix64(seed);
  let s1 = splitmix64(s0 ^ 0xD1B54A32D192ED03n);
  if (s0 === 0n && s1 === 0n) s1 = 1n;
  const xs = [];
  for (let i = 0; i < 1000; i++) {
    let a = s0;
    const b = s1;
    s0 = b;
    a = (a ^ (a << 23n)) & M;
    s1 = a ^ b ^ (a >> 17n) ^ (b >> 26n);
    xs.push(((s1 + b) & M) >> 11n);
  }
  const doubles = xs.slice(0, 3).map((x) => String(Number(x) * 2 ** -53));
  console.log([hex(seed), hex(fnv64(sm)), hex(fnv64(xs)), ...sm.slice(0, 3).map(hex), ...doubles].join(' '));
}
