// Measures the web build as a player meets it: the size of the module (.wasm + .js, raw and
// gzipped) and the time from navigation to the first drawn frame in headless chromium, each
// load in a fresh browser context (nothing cached, empty storage). Exits non-zero when a
// figure misses its target.
//
//   node web/test/measure.mjs [build-web/site] [loads]
import { readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

import { serve } from '../serve.mjs';
import { launchChromium } from './browser.mjs';

const webDir = resolve(process.argv[2] || 'build-web/site');
const loads = Number(process.argv[3] || 7);
const KB = 1024;
const targets = { rawKB: 1536, gzipKB: 600, firstFrameMs: 500 };

const names = ['numbrick.js', 'numbrick.wasm'];
const files = names.map((f) => readFileSync(join(webDir, f)));
const raw = files.reduce((n, b) => n + b.length, 0) / KB;
const gz = files.reduce((n, b) => n + gzipSync(b, { level: 9 }).length, 0) / KB;
// The copies make web writes and make serve sends (the loads below get them).
const copy = (suffix) => names.reduce((n, f) => n + statSync(join(webDir, f + suffix)).size, 0) / KB;
const shippedGz = copy('.gz'), shippedBr = copy('.br');

const server = await serve(webDir);
const browser = await launchChromium();
const times = [];
try {
  for (let i = 0; i < loads; ++i) {
    const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
    const page = await context.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/?seed=1`);
    await page.waitForFunction(() => window.numbrick && window.numbrick.drawnFrames > 0, null, { timeout: 10_000 });
    times.push(await page.evaluate(() => window.numbrick.firstFrameMs));
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];

const rows = [
  [`module size: ${raw.toFixed(0)} KB (.wasm + .js)`, raw < targets.rawKB, `below ${targets.rawKB} KB`],
  [`gzipped: ${gz.toFixed(0)} KB`, gz < targets.gzipKB, `below ${targets.gzipKB} KB`],
  [`navigation to first frame: median ${median.toFixed(0)} ms of ${loads} loads ` +
     `(best ${times[0].toFixed(0)}, worst ${times[times.length - 1].toFixed(0)})`,
   median < targets.firstFrameMs, `below ${targets.firstFrameMs} ms`],
];
for (const [what, ok, target] of rows) console.log(`${ok ? 'ok  ' : 'MISS'} ${what}, target ${target}`);
console.log(`info shipped copies: ${shippedGz.toFixed(0)} KB .gz, ${shippedBr.toFixed(0)} KB .br (.wasm + .js), ` +
            `served with Content-Encoding to browsers that take them`);
process.exit(rows.every(([, ok]) => ok) ? 0 : 1);
