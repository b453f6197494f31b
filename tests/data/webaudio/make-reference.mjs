// Regenerates the reference renders listed in cases.json with the headless
// chromium renderer of the webaudio-ref tool.
// Usage: node make-reference.mjs PATH_TO_WEBAUDIO_REF
import { execFileSync } from 'child_process';
import fs from 'fs';
import os from 'os';
import path from 'path';
import { fileURLToPath } from 'url';

const here = path.dirname(fileURLToPath(import.meta.url));
const tool = path.resolve(process.argv[2] || '.');
const { cases } = JSON.parse(fs.readFileSync(path.join(here, 'cases.json'), 'utf8'));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'wa-cases-'));
const args = ['--with-input'];
for (const c of cases) {
  const graph = Object.assign({}, c);
  delete graph.name;
  args.push(JSON.stringify(graph), path.join(scratch, c.name + '.f32'));
}
execFileSync('node', [path.join(tool, 'render-chromium.mjs'), ...args], { stdio: 'inherit' });
const versions = {};
for (const c of cases) {
  const out = path.join(scratch, c.name + '.f32');
  fs.copyFileSync(out, path.join(here, c.name + '.f32'));
  if (/noise/.test(String(c.input))) fs.copyFileSync(out + '.input.f32', path.join(here, c.name + '.in.f32'));
  versions[c.name] = JSON.parse(fs.readFileSync(out + '.meta.json', 'utf8')).version;
}
fs.writeFileSync(path.join(here, 'renderer.json'), JSON.stringify({ renderer: [...new Set(Object.values(versions))] }, null, 1) + '\n');
fs.rmSync(scratch, { recursive: true });
