// Regenerates the reference renders in this folder with headless chromium:
//   node make.mjs /path/to/webaudio-ref   (a copy of the tool with `npm ci` done)
// Writes one raw float32 little-endian file per render (channels interleaved)
// and manifest.json with the graph that made each one.
import { execFileSync } from 'child_process';
import fs from 'fs';
import os from 'os';
import path from 'path';

const tool = process.argv[2];
if (!tool) {
  console.error('usage: node make.mjs WEBAUDIO_REF_DIR');
  process.exit(2);
}
const here = path.dirname(new URL(import.meta.url).pathname);

const types = {
  lowpass: { Q: 6 }, highpass: { Q: 6 }, bandpass: { Q: 2 }, lowshelf: { gain: 6 },
  highshelf: { gain: -6 }, peaking: { Q: 2, gain: 9 }, notch: { Q: 2 }, allpass: { Q: 2 },
};
const jobs = [];
for (const [type, p] of Object.entries(types)) {
  const base = { graph: 'biquad', type, frequency: 1000, ...p, frames: 2048 };
  jobs.push({ name: `biquad_${type}_const_sine`, graph: { ...base, input: 'sine:997:0.9' } });
  jobs.push({ name: `biquad_${type}_const_noise`, graph: { ...base, input: 'noise:7' } });
  // The ramp spans frames 0..1500, then the frequency holds.
  jobs.push({
    name: `biquad_${type}_auto_sine`,
    graph: { ...base, input: 'sine:997:0.9',
      automation: { frequency: [['setValueAtTime', 200, 0], ['exponentialRampToValueAtTime', 12000, 0.03125]] } },
  });
}
const limiters = {
  drumLimiter: { threshold: -3, knee: 6, ratio: 12, attack: 0.001, release: 0.1 },
  sumLim: { threshold: -2, knee: 0, ratio: 20, attack: 0.001, release: 0.12 },
};
// A loud sine whose level steps: quiet, +6 dB over full scale, 0 dB, -12 dB, +3.5 dB.
const steps = [[0.5, 0], [2, 0.0625], [1, 0.1875], [0.25, 0.3125], [1.5, 0.375]];
for (const [name, settings] of Object.entries(limiters)) {
  jobs.push({
    name: `compressor_${name}_sine`,
    graph: { frames: 24064, channels: 1, input: 'sine:440:1', chain: [
      { node: 'gain', gain: 0.5, automation: { gain: steps.map(([v, t]) => ['setValueAtTime', v, t]) } },
      { node: 'compressor', ...settings }] },
  });
}
jobs.push({
  name: 'compressor_drumLimiter_stereo_noise',
  graph: { frames: 8192, channels: 2, input: 'noise:11', inputChannels: 2, inputGain: 2,
    chain: [{ node: 'compressor', ...limiters.drumLimiter }] },
});

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'biquad-comp-'));
const args = [path.join(tool, 'render-chromium.mjs')];
for (const j of jobs) args.push(JSON.stringify(j.graph), path.join(tmp, j.name + '.f32'));
execFileSync('node', args, { stdio: 'inherit' });

const manifest = { generator: 'make.mjs', renders: [] };
for (const j of jobs) {
  const meta = JSON.parse(fs.readFileSync(path.join(tmp, j.name + '.f32.meta.json'), 'utf8'));
  fs.copyFileSync(path.join(tmp, j.name + '.f32'), path.join(here, j.name + '.f32'));
  manifest.version = meta.version;
  manifest.renders.push({ name: j.name, file: j.name + '.f32', frames: meta.frames,
    channels: meta.numberOfChannels, graph: j.graph });
}
fs.writeFileSync(path.join(here, 'manifest.json'), JSON.stringify(manifest, null, 1) + '\n');
fs.rmSync(tmp, { recursive: true, force: true });
