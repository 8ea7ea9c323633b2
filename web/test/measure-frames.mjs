// Follows the page's frames in headless chromium: the first-start tutorial's clip (a frame
// for each of its 12 changes a second, none that draws nothing), a paused game with a brick
// selected (no frames at all), a path-game move (a frame each frame while it moves) and the
// falling game (a frame for each row step and none between steps; a landing's animation gets
// its frames). Each is followed
// for `seconds` in a fresh browser context. Run alone it prints the figures over ten seconds
// and exits non-zero when one misses; the browser test runs the same checks for less time.
//
//   node web/test/measure-frames.mjs [build-web/site] [seconds]
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const CLIP_FPS = 12;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const pastTutorial = () => {
  if (!localStorage.getItem('tutorialOn')) localStorage.setItem('tutorialOn', '{"kind":"int","value":1}');
};

async function open(browser, address, skipTutorial) {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 }, deviceScaleFactor: 1 });
  if (skipTutorial) await context.addInitScript(pastTutorial);
  const page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => window.numbrick && window.numbrick.drawnFrames > 0, null, { timeout: 10_000 });
  await sleep(1000);
  return { context, page };
}

// Every frame of the next `seconds`: whether it drew, and the falling brick's row when asked.
async function follow(page, seconds, withRow) {
  await page.evaluate((withRow) => {
    const n = window.numbrick;
    let drawn = n.drawnFrames;
    window.frameLog = [];
    n.onFrame = () => {
      window.frameLog.push({ drew: n.drawnFrames > drawn, row: withRow ? n.state().currentBrick[1] : 0 });
      drawn = n.drawnFrames;
    };
  }, withRow);
  await sleep(seconds * 1000);
  return page.evaluate(() => {
    window.numbrick.onFrame = null;
    return window.frameLog;
  });
}

const counts = (log) => ({ frames: log.length, drawn: log.filter((f) => f.drew).length,
                           empty: log.filter((f) => !f.drew).length });

// The falling game's frames by row step: a step is a frame whose row differs from the frame
// before; one a row lower is a plain step, one higher a new brick after a landing. `between`
// counts the frames after a step up to the next plain step, which should be none.
function rowSteps(log) {
  let steps = 0, landings = 0, between = 0, since = -1;
  for (let i = 1; i < log.length; ++i) {
    const d = log[i].row - log[i - 1].row;
    if (d === -1) {
      ++steps;
      if (since >= 0) between += since;
      since = 0;
    } else if (d > 0) {
      ++landings;
      since = -1;  // the landing's animation and the new brick's frames are not between steps
    } else if (since >= 0) {
      ++since;
    }
  }
  return { steps, landings, between };
}

// A path-game move that takes a while: a brick and the empty cell farthest from it.
function longMove(s) {
  const free = (x, y) => x >= 0 && y >= 0 && x < s.w && y < s.h && s.field[x * s.h + y] === 0;
  for (let x = 0; x < s.w; ++x)
    for (let y = 0; y < s.h; ++y) {
      if (free(x, y)) continue;
      const seen = new Set([`${x},${y}`]);
      let wave = [[x, y]], far = null;
      while (wave.length) {
        const next = [];
        for (const [cx, cy] of wave)
          for (const [nx, ny] of [[cx + 1, cy], [cx - 1, cy], [cx, cy + 1], [cx, cy - 1]])
            if (free(nx, ny) && !seen.has(`${nx},${ny}`)) {
              seen.add(`${nx},${ny}`);
              next.push([nx, ny]);
            }
        if (next.length) far = next[0];
        wave = next;
      }
      if (far) return { from: [x, y], to: far };
    }
  return null;
}

// Rows of [what, figures, ok, target].
export async function measureFrames(browser, base, seconds) {
  const rows = [];
  {
    const { context, page } = await open(browser, base, false);
    const c = counts(await follow(page, seconds, false));
    const changes = CLIP_FPS * seconds;
    rows.push(['tutorial clip', `${c.frames} frames in ${seconds} s, ${c.drawn} drawn, ${c.empty} drawing nothing`,
               c.empty <= 2 && c.drawn >= changes - 3 && c.frames <= changes + 3,
               `${changes} frames (${CLIP_FPS} a second), none drawing nothing`]);
    await context.close();
  }
  {
    const { context, page } = await open(browser, base, true);
    const s = await page.evaluate(() => window.numbrick.state());
    const i = s.field.findIndex((n) => n > 0);
    const cell = await page.evaluate(([x, y]) => window.numbrick.cell(x, y), [Math.floor(i / s.h), i % s.h]);
    await page.mouse.click(cell.x, cell.y);
    await sleep(500);
    await page.keyboard.press('Escape');
    await sleep(1000);
    const c = counts(await follow(page, seconds, false));
    rows.push(['paused with a brick selected', `${c.frames} frames in ${seconds} s`, c.frames === 0, '0 frames']);
    await context.close();
  }
  {
    // A move animates every frame; the page's own script time per frame is shown beside it.
    const { context, page } = await open(browser, base, true);
    const move = longMove(await page.evaluate(() => window.numbrick.state()));
    const point = ([x, y]) => page.evaluate(([x, y]) => window.numbrick.cell(x, y), [x, y]);
    const from = await point(move.from), to = await point(move.to);
    await page.mouse.click(from.x, from.y);
    await sleep(500);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const script = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ScriptDuration').value;
    const s0 = await script();
    await page.mouse.click(to.x, to.y);
    const c = counts(await follow(page, 2, false));
    const ms = (await script()) - s0;
    rows.push(['a move', `${c.frames} frames in 2 s, ${c.drawn} drawn, ${c.empty} drawing nothing; ` +
               `${(ms * 1000).toFixed(0)} ms of script, ${(ms * 1e6 / Math.max(1, c.frames)).toFixed(0)} us a frame`,
               c.drawn >= 30 && c.empty <= 5, 'every frame while it moves, few that draw nothing']);
    await context.close();
  }
  {
    const { context, page } = await open(browser, base, true);
    for (let i = 0; i < 8 && (await page.evaluate(() => window.numbrick.state().game)) !== 'falling'; ++i) {
      const next = await page.evaluate(() => window.numbrick.object('navigation/next'));
      await page.mouse.click(next.x, next.y);
      await sleep(700);
    }
    await page.keyboard.press('a');  // the testing key: unlock the shown game
    await sleep(1000);
    const log = await follow(page, seconds, true);
    const c = counts(log), r = rowSteps(log);
    // A row a second at the start; a landing may leave a frame or two that draw nothing.
    rows.push(['falling game', `${c.frames} frames in ${seconds} s, ${c.drawn} drawn, ${c.empty} drawing nothing; ` +
               `${r.steps} row steps with ${r.between} frames between them, ${r.landings} landings`,
               r.steps >= seconds - 3 && r.between <= 1 && c.empty <= 2 * r.landings + 1,
               'a frame per row step, none between steps']);
    await context.close();
  }
  return rows;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const { serve } = await import('../serve.mjs');
  const { launchChromium } = await import('./browser.mjs');
  const webDir = resolve(process.argv[2] || 'build-web/site');
  const seconds = Number(process.argv[3] || 10);
  const server = await serve(webDir);
  const browser = await launchChromium();
  let rows;
  try {
    rows = await measureFrames(browser, `http://127.0.0.1:${server.address().port}/?seed=1`, seconds);
  } finally {
    await browser.close();
    server.close();
  }
  for (const [what, figures, ok, target] of rows) console.log(`${ok ? 'ok  ' : 'MISS'} ${what}: ${figures}; target ${target}`);
  process.exit(rows.every(([, , ok]) => ok) ? 0 : 1);
}
