// Regenerates the reference renders listed in sources-cases.json with the
// headless chromium renderer of the webaudio-ref tool.
// Usage: node make-sources-reference.mjs PATH_TO_WEBAUDIO_REF
import { execFileSync } from 'child_process';
import fs from 'fs';
import os from 'os';
import path from 'path';
import { fileURLToPath } from 'url';

const here = path.dirname(fileURLToPath(import.meta.url));
const tool = path.resolve(process.argv[2] || '.');
const { cases } = JSON.parse(fs.readFileSync(path.join(here, 'sources-cases.json'), 'utf8'));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'wa-sources-'));
const outDir = path.join(here, 'sources');
fs.mkdirSync(outDir, { recursive: true });
const args = [];
for (const c of cases) {
  const graph = Object.assign({}, c);
  delete graph.name;
  args.push(JSON.stringify(graph), path.join(scratch, c.name + '.f32'));
}
execFileSync('node', [path.join(tool, 'render-chromium.mjs'), ...args], { stdio: 'inherit' });
const versions = new Set();
for (const c of cases) {
  const out = path.join(scratch, c.name + '.f32');
  fs.copyFileSync(out, path.join(outDir, c.name + '.f32'));
  versions.add(JSON.parse(fs.readFileSync(out + '.meta.json', 'utf8')).version);
}
fs.writeFileSync(path.join(outDir, 'renderer.json'), JSON.stringify({ renderer: [...versions] }, null, 1) + '\n');
fs.rmSync(scratch, { recursive: true });
