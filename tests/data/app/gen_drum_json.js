// Expected store texts of the drum settings tests (tests/app/drums/DrumsFmTest.cpp): node's
// JSON.stringify of the same objects. Run: node gen_drum_json.js > drum_json_vectors.txt
const keys = ["BD", "SD", "LT", "MT", "HT", "RS", "HC", "CH", "OH", "CY", "RD"];
const engines = ["analog", "fm", "hybrid", "analog"]; // engine 7 writes "analog"
const fm = {};
keys.forEach((k, i) => {
    fm[k] = {engine: engines[i % 4], algo: i % 4, pEnv: 0.1 + 0.2, pTime: 1e-7, ratio: 1e21,
             fmAmt: -0, fmDec: i / 3, fb: NaN, warp: Infinity, noise: 0.5, dec: 4, drive: 123456789.125,
             blend: 1 - i / 10};
});
console.log(JSON.stringify(fm));
console.log(JSON.stringify({on: true, era: 0.1 + 0.2, bits: 1e-7, rate: -0}));
