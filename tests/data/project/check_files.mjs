// Checks the committed project texts against node: each is exactly what
// JSON.stringify writes for what JSON.parse reads from it (compact, no duplicate
// or reordered members), its members come in the order of the file format, and
// no note object in it keeps "rec" or "_fresh".
// Run: node check_files.mjs   (from this folder; prints one line per file, exits 1 on a fault)
import { readFileSync, readdirSync } from 'node:fs';

const drumKeys = ['BD', 'SD', 'LT', 'MT', 'HT', 'RS', 'HC', 'CH', 'OH', 'CY', 'RD'];
let faults = 0;

function fault(file, where, what) {
  console.log(`${file}: ${where}: ${what}`);
  ++faults;
}

// `want` lists every member in order; members named in `optional` may be missing.
function keys(file, where, o, want, optional = []) {
  if (o === null || typeof o !== 'object' || Array.isArray(o)) return fault(file, where, 'not an object');
  const expected = want.filter((k) => k in o || !optional.includes(k));
  const got = Object.keys(o);
  if (JSON.stringify(got) !== JSON.stringify(expected))
    fault(file, where, `members ${JSON.stringify(got)}, expected ${JSON.stringify(expected)}`);
}

function whole(file, where, x) {
  if (!Number.isInteger(x)) fault(file, where, `${x} is not a whole number`);
}

function noFlaggedNotes(file, where, v) {
  if (Array.isArray(v)) return v.forEach((e, i) => noFlaggedNotes(file, `${where}[${i}]`, e));
  if (v === null || typeof v !== 'object') return;
  if (['s', 'l', 'p', 'v'].every((k) => k in v) && ('rec' in v || '_fresh' in v))
    fault(file, where, 'a note keeps its flags');
  for (const [k, e] of Object.entries(v)) noFlaggedNotes(file, `${where}.${k}`, e);
}

function check(file) {
  const text = readFileSync(file, 'utf8');
  const root = JSON.parse(text);
  if (JSON.stringify(root) !== text) fault(file, 'text', 'not what JSON.stringify writes');
  keys(file, 'root', root, ['format', 'version', 'meta', 'music', 'editor', 'extensions']);
  if (root.format !== 'tavrin8-project' || root.version !== 1) fault(file, 'root', 'format or version');
  keys(file, 'meta', root.meta, ['name', 'created', 'modified', 'app', 'engine', 'migratedFrom'], ['migratedFrom']);
  keys(file, 'meta.engine', root.meta.engine, ['drums', 'seq']);
  whole(file, 'meta.engine.drums', root.meta.engine.drums);
  whole(file, 'meta.engine.seq', root.meta.engine.seq);
  const m = root.music;
  keys(file, 'music', m, ['tempo', 'clockDiv', 'chain', 'loop', 'key', 'mix', 'slots', 'drums', 'automation', 'random']);
  keys(file, 'music.loop', m.loop, ['from', 'to']);
  keys(file, 'music.key', m.key, ['root', 'scale']);
  whole(file, 'music.key.root', m.key.root);
  whole(file, 'music.key.scale', m.key.scale);
  keys(file, 'music.mix', m.mix, ['master']);
  if (m.slots.length !== 4) fault(file, 'music.slots', 'not four slots');
  m.slots.forEach((s, i) => {
    const p = `music.slots[${i}]`;
    keys(file, p, s, ['role', 'sound', 'voice', 'chip', 'reverb', 'mix', 'sets'], ['sound', 'voice', 'chip', 'reverb']);
    keys(file, `${p}.mix`, s.mix, ['vol', 'mute', 'solo', 'off', 'single']);
    keys(file, `${p}.sets`, s.sets, ['original', 'captured', 'build', 'form', 'playing', 'recLock']);
    keys(file, `${p}.sets.form`, s.sets.form, ['segments', 'renderSig', 'from16']);
    if (s.sets.form.renderSig.length !== 16) fault(file, `${p}.sets.form.renderSig`, 'not 16 texts');
    for (const song of ['original', 'captured', 'build']) noFlaggedNotes(file, `${p}.sets.${song}`, s.sets[song]);
  });
  const d = m.drums;
  keys(file, 'music.drums', d, ['mix', 'voices', 'echo', 'kit', 'chip'], ['chip']);
  keys(file, 'music.drums.mix', d.mix, ['volume', 'mute', 'solo']);
  keys(file, 'music.drums.voices', d.voices, drumKeys);
  for (const k of drumKeys) {
    const v = d.voices[k];
    const p = `music.drums.voices.${k}`;
    keys(file, p, v, ['params', 'fm', 'mute', 'solo']);
    keys(file, `${p}.params`, v.params, ['level', 'tune', 'tone', 'decay', 'send']);
    keys(file, `${p}.fm`, v.fm,
      ['algo', 'pEnv', 'pTime', 'ratio', 'fmAmt', 'fmDec', 'fb', 'warp', 'noise', 'dec', 'drive', 'blend']);
    whole(file, `${p}.fm.algo`, v.fm.algo);
  }
  const echo = Object.keys(d.echo);
  const sorted = [...echo].sort((a, b) => (Buffer.from(a) < Buffer.from(b) ? -1 : 1));
  if (JSON.stringify(echo) !== JSON.stringify(sorted)) fault(file, 'music.drums.echo', 'keys not in byte order');
  keys(file, 'music.automation', m.automation, ['lanes']);
  m.automation.lanes.forEach((l, i) => keys(file, `music.automation.lanes[${i}]`, l, ['id', 'mode', 'hue', 'color']));
  keys(file, 'editor', root.editor,
    ['activeSlot', 'editingSeq', 'selectedStep', 'selection', 'view', 'generator', 'drumSync']);
  whole(file, 'editor.activeSlot', root.editor.activeSlot);
  keys(file, 'editor.selection', root.editor.selection, ['lo', 'hi']);
  keys(file, 'editor.generator', root.editor.generator, ['val', 'en']);
  if (root.editor.view.length !== 4) fault(file, 'editor.view', 'not four views');
}

for (const file of readdirSync('.').filter((f) => f.endsWith('.json')).sort()) {
  const before = faults;
  check(file);
  console.log(`${file}: ${faults === before ? 'ok' : 'FAULTY'}`);
}
process.exit(faults ? 1 : 0);
