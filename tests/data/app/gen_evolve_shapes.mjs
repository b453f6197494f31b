// Writes evolve_shapes.txt: the EVOLVE curve shapes over every range from..to of 1..16.
// One line per shape and range: shape, from, to, then the points from..to as v / 5 in base 21
// (0-9 then a-k), so 100 is "k". Run: node gen_evolve_shapes.mjs > evolve_shapes.txt
const PI = 3.14159265358979;
const digits = "0123456789abcdefghijk";
for (const shape of ["rise", "fall", "arch", "flat"]) {
  for (let from = 1; from <= 16; from++) {
    for (let to = from; to <= 16; to++) {
      let line = "";
      for (let i = from; i <= to; i++) {
        let v = 50;
        if (i > from) {
          const e = (i - from) / (to - from);
          if (shape === "rise") v = 50 + 50 * e;
          else if (shape === "fall") v = 50 - 50 * e;
          else if (shape === "arch") v = 50 + 50 * Math.sin(PI * e);
        }
        const p = Math.min(100, Math.max(0, Math.round(v / 5) * 5));
        line += digits[p / 5];
      }
      console.log(`${shape} ${from} ${to} ${line}`);
    }
  }
}
