// Counts the page's frames where nothing should move, in headless chromium: the first-start
// tutorial's clip (frames only as the clip changes), a paused game with a brick selected (no
// frames at all) and the falling game between its row steps (a frame or two per step). Each
// is counted over ten seconds in a fresh browser context. Exits non-zero when a count misses.
//
//   node web/test/measure-frames.mjs [build-web/site]
import { resolve } from 'node:path';

import { serve } from '../serve.mjs';
import { launchChromium } from './browser.mjs';

const webDir = resolve(process.argv[2] || 'build-web/site');
const SECONDS = 10;
const server = await serve(webDir);
const base = `http://127.0.0.1:${server.address().port}/?seed=1`;
const browser = await launchChromium();
const pastTutorial = () => {
  if (!localStorage.getItem('tutorialOn')) localStorage.setItem('tutorialOn', '{"kind":"int","value":1}');
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function open(skipTutorial) {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 }, deviceScaleFactor: 1 });
  if (skipTutorial) await context.addInitScript(pastTutorial);
  const page = await context.newPage();
  await page.goto(base);
  await page.waitForFunction(() => window.numbrick && window.numbrick.drawnFrames > 0, null, { timeout: 10_000 });
  await sleep(1000);
  return { context, page };
}
async function count(page) {
  const before = await page.evaluate(() => [window.numbrick.frames, window.numbrick.drawnFrames]);
  await sleep(SECONDS * 1000);
  const after = await page.evaluate(() => [window.numbrick.frames, window.numbrick.drawnFrames]);
  return { frames: after[0] - before[0], drawn: after[1] - before[1] };
}

const rows = [];
try {
  {
    const { context, page } = await open(false);
    const c = await count(page);
    // A 12 frames a second clip: a frame for each change and one after it.
    rows.push(['tutorial clip', c, c.drawn <= 12 * SECONDS + 2 && c.frames <= 2 * 12 * SECONDS + 4,
               'frames only when the clip changes']);
    await context.close();
  }
  {
    const { context, page } = await open(true);
    const s = await page.evaluate(() => window.numbrick.state());
    const i = s.field.findIndex((n) => n > 0);
    const cell = await page.evaluate(([x, y]) => window.numbrick.cell(x, y), [Math.floor(i / s.h), i % s.h]);
    await page.mouse.click(cell.x, cell.y);
    await sleep(500);
    await page.keyboard.press('Escape');
    await sleep(1000);
    const c = await count(page);
    rows.push(['paused with a brick selected', c, c.frames === 0, '0 frames']);
    await context.close();
  }
  {
    const { context, page } = await open(true);
    for (let i = 0; i < 8 && (await page.evaluate(() => window.numbrick.state().game)) !== 'falling'; ++i) {
      const next = await page.evaluate(() => window.numbrick.object('navigation/next'));
      await page.mouse.click(next.x, next.y);
      await sleep(700);
    }
    await page.keyboard.press('a');  // the testing key: unlock the shown game
    await sleep(1000);
    const c = await count(page);
    // A row a second: the step's frame and the one after it, a few more for what lands.
    rows.push(['falling game between row steps', c, c.frames <= 4 * SECONDS, 'sleep until the next step']);
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
for (const [what, c, ok, target] of rows)
  console.log(`${ok ? 'ok  ' : 'MISS'} ${what}: ${c.frames} frames in ${SECONDS} s, ${c.drawn} drawn; target ${target}`);
process.exit(rows.every(([, , ok]) => ok) ? 0 : 1);
