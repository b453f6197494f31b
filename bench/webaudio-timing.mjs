// Times one set of the benchmark graphs (AudioGraph.cpp: "graph", biquad_comp.cpp:
// "biquad_comp") in headless chromium's OfflineAudioContext and prints
// {"<graph>": ns per frame, ...}.
// Usage: node webaudio-timing.mjs SET WEBAUDIO_REF_DIR FRAMES
// WEBAUDIO_REF_DIR is a copy of the webaudio-ref tool after `npm ci`.
import { createRequire } from 'module';
import fs from 'fs';
import os from 'os';
import path from 'path';

const set = process.argv[2];
const toolDir = path.resolve(process.argv[3]);
const frames = Number(process.argv[4] || 480000);
const require = createRequire(path.join(toolDir, 'package.json'));
const { chromium } = require('playwright-core');

const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'wa-timing-'));
const context = await chromium.launchPersistentContext(userDataDir, {
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'] });
try {
  const page = await context.newPage();
  const result = await page.evaluate(async ([frames, set]) => {
    const sr = 48000, T = frames / sr, stages = 8;
    // One second of stereo noise at the given amplitude, looped.
    function noiseBuffer(ctx, amplitude) {
      const b = ctx.createBuffer(2, sr, sr);
      let s = 12345;
      for (let c = 0; c < 2; c++) {
        const d = b.getChannelData(c);
        for (let i = 0; i < d.length; i++) { s = (s * 1103515245 + 12345) >>> 0; d[i] = (s / 2147483648 - 1) * amplitude; }
      }
      return b;
    }
    function source(ctx, amplitude = 1) {
      const src = ctx.createBufferSource();
      src.buffer = noiseBuffer(ctx, amplitude); src.loop = true; src.start(0);
      return src;
    }
    const sets = {
      graph: {
        gainChain(ctx) {
          let node = source(ctx);
          for (let i = 0; i < stages; i++) {
            const g = ctx.createGain();
            g.gain.setValueAtTime(0.9, 0);
            if (i % 2) g.gain.exponentialRampToValueAtTime(1.1, T); else g.gain.linearRampToValueAtTime(1.1, T);
            node.connect(g); node = g;
          }
          node.connect(ctx.destination);
        },
        delayLine(ctx) {
          const d = ctx.createDelay(1.0);
          d.delayTime.setValueAtTime(0.1, 0);
          d.delayTime.linearRampToValueAtTime(0.5, T);
          source(ctx).connect(d); d.connect(ctx.destination);
        },
      },
      biquad_comp: {
        sourceOnly(ctx) { source(ctx, 1).connect(ctx.destination); },
        biquadConstant(ctx) {
          const f = ctx.createBiquadFilter();
          f.type = 'lowpass'; f.frequency.value = 1000; f.Q.value = 3;
          source(ctx, 1).connect(f); f.connect(ctx.destination);
        },
        biquadAutomated(ctx) {
          const f = ctx.createBiquadFilter();
          f.type = 'lowpass'; f.Q.value = 3;
          f.frequency.setValueAtTime(200, 0);
          f.frequency.exponentialRampToValueAtTime(8000, T);
          source(ctx, 1).connect(f); f.connect(ctx.destination);
        },
        compressor(ctx) {
          const c = ctx.createDynamicsCompressor();
          c.threshold.value = -3; c.knee.value = 6; c.ratio.value = 12; c.attack.value = 0.001; c.release.value = 0.1;
          source(ctx, 2).connect(c); c.connect(ctx.destination);
        },
      },
    };
    const graphs = sets[set];
    const out = {};
    for (const name of Object.keys(graphs)) {
      let best = Infinity;
      for (let run = 0; run < 4; run++) {
        const ctx = new OfflineAudioContext(2, frames, sr);
        graphs[name](ctx);
        const t0 = performance.now();
        await ctx.startRendering();
        best = Math.min(best, performance.now() - t0);
      }
      out[name] = best * 1e6 / frames;
    }
    return out;
  }, [frames, set]);
  console.log(JSON.stringify(result));
} finally {
  await context.close();
  fs.rmSync(userDataDir, { recursive: true, force: true });
}
