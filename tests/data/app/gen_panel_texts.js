// Writes panel_text_vectors.txt: the panel knobs' value texts as the script computes them
// with Math.round and String: bend (v x 200, " ct"), percent (v x 100, "%"), echo
// division (index into the six labels, else "?") and on/off (v > 0.5).
// Values: k / 400 for k = -2600 .. 2600 (every half of the bend and percent texts, and
// the division's range with margins), then the special values listed below.
// Line 1: "count N fnv <FNV-1a-32 of every line "bend|pct|div|on\n" in value order>".
// Then sample lines "<value as String> <bend>|<pct>|<div>|<on>" for reading a failure.
// Run: node gen_panel_texts.js > panel_text_vectors.txt
const DIV = ['1/4', '1/8.', '1/8', '1/8T', '1/16', '1/16T'];
const bend = (v) => String(Math.round(v * 200)) + ' ct';
const pct = (v) => String(Math.round(v * 100)) + '%';
const div = (v) => { const r = Math.round(v); return r >= 0 && r < 6 ? DIV[r] : '?'; };
const on = (v) => (v > 0.5 ? 'on' : 'off');

const specials = [NaN, Infinity, -Infinity, -0, 5e-324, -5e-324, 0.49999999999999994,
  -0.49999999999999994, 2.4999999999999996, 2.5000000000000004, 5.499999999999999,
  0.0025, -0.0025, 0.005, -0.005, 0.125, -0.125, 0.5000000000000001, 1e21, -1e21];
const values = [];
for (let k = -2600; k <= 2600; ++k) values.push(k / 400);
values.push(...specials);

let h = 0x811c9dc5;
const line = (v) => `${bend(v)}|${pct(v)}|${div(v)}|${on(v)}`;
for (const v of values) {
  const s = line(v) + '\n';
  for (let i = 0; i < s.length; ++i) h = Math.imul(h ^ s.charCodeAt(i), 0x01000193) >>> 0;
}
const out = [`count ${values.length} fnv ${h.toString(16)}`];
for (let i = 0; i < values.length; i += 97) out.push(`${String(values[i])} ${line(values[i])}`);
for (const v of specials) out.push(`${Object.is(v, -0) ? '-0' : String(v)} ${line(v)}`);
console.log(out.join('\n'));
