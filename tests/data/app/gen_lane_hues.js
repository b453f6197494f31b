// Hues and colours of new automation lanes for scripted random draws, for
// tests/app/automation/AutomationTest.cpp. Run: node gen_lane_hues.js > lane_hue_vectors.txt
// Each line: one draw per lane, then "|", then each lane's colour text, as ECMAScript
// prints them; sixteen lanes, one for every parameter, in parameter order.
"use strict";
function hues(draws) {
  const out = [];
  for (const r of draws) {
    let hue = Math.floor(r * 360);
    if (out.length) {
      for (let i = 0; i < 24; i++) {
        if (!out.some((h) => Math.abs(((hue - h + 540) % 360) - 180) < 40)) break;
        hue = (hue + 47) % 360;
      }
    }
    out.push(hue);
  }
  return out;
}
const scripts = [
  Array(16).fill(0),
  Array(16).fill(0.999999),
  [0.1, 0.1277, 0.5, 0.52, 0.9, 0.3, 0.05, 0.75, 0.6, 0.2, 0.4, 0.85, 0.33, 0.66, 0.12, 0.99],
];
for (const draws of scripts) {
  const colours = hues(draws).map((h) => "hsl(" + String(h) + ", 72%, 62%)");
  console.log(draws.map(String).join(" ") + " | " + colours.join(";"));
}
