// Writes the session oracle tables from ECMAScript itself and checks the committed session
// texts. Run by hand with node from this folder; the tests read the tables and texts and
// never run node.
//   keyroot.txt: input, then ((Math.round(r) % 12) + 12) % 12, both as Number text
//   lanecolor.txt: hue, then "hsl(" + String(hue) + ", 72%, 62%)"
//   busy.json: written by the tests' busy hub; checked here for stable
//   parse/stringify and for the member order of the session tables.
import fs from 'node:fs';

const roots = [];
for (let i = -30; i <= 30; i++) roots.push(i, i + 0.5, i - 0.5, i + 0.25, i + 0.49999999999999994);
roots.push(-0, 1e21, -1e21, 2 ** 53, -(2 ** 53), 12 * 1e15 + 0.5, 5e-324, -5e-324, 1e300, -1e300);
fs.writeFileSync('keyroot.txt',
  roots.map(r => `${String(r)} ${String(((Math.round(r) % 12) + 12) % 12)}`).join('\n') + '\n');

const hues = [0, -0, 1, 40.5, 140.5, 359.99, 1e21, 1 / 3, 2 / 3, 123456789.125, -7, 1e-7, 5e-324];
fs.writeFileSync('lanecolor.txt',
  hues.map(h => `${String(h)}\t${'hsl(' + String(h) + ', 72%, 62%)'}`).join('\n') + '\n');

const top = ['v', 'activeSlot', 'bpm', 'clockDiv', 'keyRoot', 'keyScale', 'editingSeq', 'selectedStep',
  'selLo', 'selHi', 'playing', 'recMode', 'recQuantize', 'velocityMode', 'nextChain', 'loopLo', 'loopHi',
  'devAmount', 'devSeed', 'devDrums', 'devPattern', 'devEnergy', 'devGroove', 'drumSync', 'gen', 'lanes',
  'slots', 'drumVoices'];
const slot = ['role', 'sound', 'voice', 'chip', 'reverb', 'muted', 'solo', 'off', 'vol', 'single', 'song'];
const sets = ['src', 'view', 'captured', 'build', 'recLock', 'segments', 'renderSig', 'from16'];
const lane = ['id', 'mode', 'hue', 'color'];
const same = (a, b, what) => {
  if (JSON.stringify(a) !== JSON.stringify(b)) throw new Error(`${what}: ${a} vs ${b}`);
};
for (const f of ['busy.json']) {
  if (!fs.existsSync(f)) continue;
  const t = fs.readFileSync(f, 'utf8');
  if (JSON.stringify(JSON.parse(t)) !== t) throw new Error(`${f}: not stable`);
  const d = JSON.parse(t);
  same(Object.keys(d), top, f);
  for (const l of d.lanes) same(Object.keys(l), lane, `${f} lane`);
  same(Object.keys(d.drumVoices), ['mute', 'solo'], `${f} drumVoices`);
  for (const k of ['mute', 'solo'])
    if (d.drumVoices[k].length !== 11 || !d.drumVoices[k].every(b => typeof b === 'boolean'))
      throw new Error(`${f}: drumVoices.${k} is not eleven flags`);
  for (const s of d.slots) {
    same(Object.keys(s), s.sets ? [...slot, 'sets'] : slot, `${f} slot`);
    if (s.sets) same(Object.keys(s.sets), sets, `${f} sets`);
  }
  console.log(`${f}: ok`);
}
