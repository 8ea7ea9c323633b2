// The browser test of the web build: Debian's chromium (through playwright-core) opens the
// page, compares its first picture with the desktop's headless picture of the same seed,
// plays a path-game turn, flips a page, reloads and finds the progress restored from
// localStorage, and checks that a second tab waits for the first.
//
//   node web/test/browser-test.mjs --web build-web/site --desktop build/app/numbrick
//
// It checks the sizes of the module too; the time to the first frame is measured apart, by
// web/test/measure.mjs.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { serve } from '../serve.mjs';
import { launchChromium } from './browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const webDir = resolve(args.web || join(here, '../../build-web/site'));
const desktop = resolve(args.desktop || join(here, '../../build/app/numbrick'));
// Beside the served folder, never in it.
const outDir = join(webDir, '..', 'test');
mkdirSync(outDir, { recursive: true });

const SEED = 7;
const KB = 1024;
// Pictures: a pixel differs when a channel is off by more than this; anti-aliased shape
// edges and the two text rasterisers differ along outlines, never in whole areas.
const CHANNEL_TOLERANCE = 48;
const MAX_DIFFERING_PIXELS = 0.03;

const t0 = Date.now();
let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) ++passed; else ++failed;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
}

const deadline = setTimeout(() => {
  console.log('FAIL the browser test ran out of time (50 s)');
  process.exit(1);
}, 50_000);

// The desktop's picture of the same seed: the headless driver on an empty data folder.
function desktopPicture() {
  const data = mkdtempSync(join(tmpdir(), 'numbrick-web-test-'));
  const file = join(outDir, 'desktop.png');
  try {
    // Past the first-start tutorial, as the page is (see pastTutorial).
    execFileSync(desktop, ['--headless', '--data', data], { input: 'quit\n', timeout: 20_000 });
    execFileSync('sqlite3', [join(data, 'prefs.sqlite3'),
                             "INSERT OR IGNORE INTO prefs(key, kind, value) VALUES ('tutorialOn', 'int', 1)"]);
    execFileSync(desktop, ['--headless', '--seed', String(SEED), '--data', data],
                 { input: `frames 120\nscreenshot ${file}\nquit\n`, timeout: 20_000 });
  } finally {
    rmSync(data, { recursive: true, force: true });
  }
  return readFileSync(file);
}

// ---- sizes

const js = readFileSync(join(webDir, 'numbrick.js'));
const wasm = readFileSync(join(webDir, 'numbrick.wasm'));
const raw = js.length + wasm.length;
const gz = gzipSync(js, { level: 9 }).length + gzipSync(wasm, { level: 9 }).length;
check(raw < 1536 * KB, 'numbrick.wasm + numbrick.js below 1.5 MB', `${(raw / KB).toFixed(0)} KB`);
check(gz < 600 * KB, 'gzipped below 600 KB', `${(gz / KB).toFixed(0)} KB`);
statSync(join(webDir, 'index.html'));
// What a static server publishes: the page's own files, never a build tree.
const served = readdirSync(webDir);
check(!served.some((n) => n.startsWith('.') || /cmake/i.test(n)), 'the served folder holds no build tree', served.join(' '));

const server = await serve(webDir, 0, { '/desktop.png': desktopPicture() });
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium();
const context = await browser.newContext({ viewport: { width: 540, height: 960 }, deviceScaleFactor: 1, hasTouch: true });
// These checks play the game, not the first-start tutorial: every page starts past it.
const pastTutorial = () => {
  if (!localStorage.getItem('tutorialOn')) localStorage.setItem('tutorialOn', '{"kind":"int","value":1}');
};
await context.addInitScript(pastTutorial);
const errors = [];

async function open(page) {
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${base}?seed=${SEED}`);
  await page.waitForFunction(() => window.numbrick && window.numbrick.drawnFrames > 0, null, { timeout: 10_000 });
  return page.evaluate(() => window.numbrick.firstFrameMs);
}
const idle = (page) => page.waitForFunction(() => window.numbrick.idle(), null, { timeout: 10_000 });
const state = (page) => page.evaluate(() => window.numbrick.state());

// How far the picture on the canvas is from a whole redraw of the same frame. The
// rasteriser's edge coverage differs by a few levels on some anti-aliased corner pixels when
// it draws through a clip of several boxes (up to 7 seen); a brick left behind, a stale or a
// half-drawn screen differs by a hundred and more.
const WHOLE_REDRAW_TOLERANCE = 16;
async function againstWholeRedraw(page) {
  // Kept and compared inside the page: two full pictures are too much to send over.
  await page.evaluate(() => {
    const c = document.getElementById('screen');
    window.patched = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  });
  const drawnBefore = await page.evaluate(() => window.numbrick.drawnFrames);
  await page.evaluate(() => window.numbrick.redrawAll());
  await page.waitForFunction((n) => window.numbrick.drawnFrames > n, drawnBefore, { timeout: 10_000 });
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    const whole = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let off = 0, worst = 0;
    for (let i = 0; i < whole.length; ++i) {
      const d = Math.abs(whole[i] - window.patched[i]);
      if (d > 0) ++off;
      if (d > worst) worst = d;
    }
    delete window.patched;
    return { off, worst };
  });
}

try {
  const page = await context.newPage();
  const firstMs = await open(page);
  await idle(page);
  const start = await state(page);
  check(start.game === 'path' && start.w > 0 && start.field.some((n) => n > 0), 'the page shows the path game',
        `${start.game} ${start.w}x${start.h}`);

  // ---- the picture against the desktop's
  await page.screenshot({ path: join(outDir, 'web.png') });
  const diff = await page.evaluate(async ({ tolerance }) => {
    const img = await createImageBitmap(await (await fetch('/desktop.png')).blob());
    const screen = document.getElementById('screen');
    const w = screen.width, h = screen.height;
    const c = document.createElement('canvas');
    c.width = w, c.height = h;
    const x = c.getContext('2d');
    x.drawImage(img, 0, 0);
    const a = x.getImageData(0, 0, w, h).data;
    const b = screen.getContext('2d').getImageData(0, 0, w, h).data;
    let differing = 0, total = 0;
    for (let i = 0; i < a.length; i += 4) {
      const d = Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2]));
      total += d;
      if (d > tolerance) ++differing;
    }
    return { w, h, dw: img.width, dh: img.height, differing: differing / (w * h), mean: total / (w * h) };
  }, { tolerance: CHANNEL_TOLERANCE });
  check(diff.w === diff.dw && diff.h === diff.dh && diff.differing < MAX_DIFFERING_PIXELS,
        'the first picture matches the desktop headless picture of the same seed',
        `${(diff.differing * 100).toFixed(2)} % of pixels off by more than ${CHANNEL_TOLERANCE}, mean ${diff.mean.toFixed(2)}`);

  // ---- turned quads: text and a bitmap turned a half and a quarter turn look like the
  // upright picture turned, and unlike the upright picture itself
  const turned = await page.evaluate(async () => {
    const ctx = document.getElementById('screen').getContext('2d');
    const grab = (box, side) => {
      const x0 = Math.round(box.x - side.w / 2), y0 = Math.round(box.y - side.h / 2);
      return ctx.getImageData(x0, y0, side.w, side.h);
    };
    // Mean channel difference of b against a, with b's pixel (x, y) read at map(x, y).
    const differ = (a, b, map) => {
      let total = 0;
      for (let y = 0; y < a.height; ++y)
        for (let x = 0; x < a.width; ++x) {
          const [u, v] = map(x, y), i = 4 * (y * a.width + x), j = 4 * (v * a.width + u);
          for (let c = 0; c < 3; ++c) total += Math.abs(a.data[i + c] - b.data[j + c]);
        }
      return total / (a.width * a.height * 3);
    };
    const frames = () => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
    const idle = async () => { do await frames(); while (!window.numbrick.idle()); };
    const out = {};
    // The title's box reaches under the buttons beside it, which do not turn with the text:
    // its grab is narrowed around its centre to end short of them.
    const row = ['pauseButton', 'helpButton', 'themeButton'];
    const clearOf = (box, beside) => {
      let half = box.w / 2;
      for (const name of beside) {
        const o = window.numbrick.object(name);
        if (!o || 2 * Math.abs(o.y - box.y) >= o.h + box.h) continue;
        half = Math.min(half, Math.abs(o.x - box.x) - o.w / 2 - 2);
      }
      return half;
    };
    for (const [name, degrees, beside] of [['title/Text', 180, row], ['soundButton/Icon', 90, []]]) {
      const box = window.numbrick.object(name);
      const n = Math.floor(Math.min(box.w, box.h)) & ~1;
      const side = degrees === 180 ? { w: Math.floor(2 * clearOf(box, beside)) & ~1, h: Math.floor(box.h) & ~1 }
                                   : { w: n, h: n };
      const upright = grab(box, side);
      window.numbrick.turn(name, degrees);
      await idle();
      const after = grab(box, side);
      window.numbrick.turn(name, 0);
      await idle();
      const W = side.w - 1, H = side.h - 1;
      const same = differ(upright, after, (x, y) => [x, y]);
      const rotated = degrees === 180 ? differ(upright, after, (x, y) => [W - x, H - y])
                                      : Math.min(differ(upright, after, (x, y) => [y, W - x]),
                                                 differ(upright, after, (x, y) => [H - y, x]));
      out[name] = { same, rotated, w: side.w, h: side.h };
    }
    return out;
  });
  for (const [name, d] of Object.entries(turned))
    check(d.rotated < 6 && d.same > 3 * d.rotated, `${name} is drawn turned`,
          `${d.w}x${d.h} pixels, mean difference ${d.rotated.toFixed(2)} from the upright picture turned, ` +
          `${d.same.toFixed(2)} from it unturned`);

  // ---- a path-game turn: touch a brick, click an empty neighbour
  const H = start.h, at = (x, y) => start.field[x * H + y];
  // The brick to move and the empty cell farthest from it along free cells, so the move
  // takes a while.
  let move = null;
  for (let x = 0; x < start.w && !move; ++x)
    for (let y = 0; y < H && !move; ++y) {
      if (at(x, y) === 0) continue;
      const seen = new Set([`${x},${y}`]);
      let wave = [[x, y]], far = null;
      while (wave.length) {
        const nextWave = [];
        for (const [cx, cy] of wave)
          for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
            const nx = cx + dx, ny = cy + dy;
            if (nx < 0 || ny < 0 || nx >= start.w || ny >= H || at(nx, ny) !== 0 || seen.has(`${nx},${ny}`)) continue;
            seen.add(`${nx},${ny}`);
            nextWave.push([nx, ny]);
          }
        if (nextWave.length) far = nextWave[0];
        wave = nextWave;
      }
      if (far) move = { x, y, tx: far[0], ty: far[1] };
    }
  const from = await page.evaluate(([x, y]) => window.numbrick.cell(x, y), [move.x, move.y]);
  const to = await page.evaluate(([x, y]) => window.numbrick.cell(x, y), [move.tx, move.ty]);
  await page.touchscreen.tap(from.x, from.y);
  // A selected brick blinks until the move, so the page does not go idle here.
  await page.waitForFunction(() => window.numbrick.state().selected.length > 0, null, { timeout: 10_000 });
  // While only the selected brick blinks, only its box is drawn.
  const counters = () => page.evaluate(() => ({ drawn: window.numbrick.drawnFrames, pixels: window.numbrick.drawnPixels }));
  const blink0 = await counters();
  await page.waitForTimeout(400);
  const blink1 = await counters();
  const perFrame = (blink1.pixels - blink0.pixels) / Math.max(1, blink1.drawn - blink0.drawn);
  check(blink1.drawn > blink0.drawn && perFrame < 0.05 * 540 * 960, 'a blinking brick redraws only its own box',
        `${blink1.drawn - blink0.drawn} frames drawn, ${Math.round(perFrame)} pixels each`);

  await page.mouse.click(to.x, to.y);
  // What the boxes left on the canvas is what a whole redraw draws: the move is frozen
  // half-way, so a box left out would leave the brick behind somewhere on its path.
  await page.waitForTimeout(150);
  await page.evaluate(() => window.numbrick.timeScale(0));
  await page.waitForFunction(async () => {
    const before = window.numbrick.drawnFrames;
    await new Promise((ok) => setTimeout(ok, 100));
    return window.numbrick.drawnFrames === before;
  }, null, { timeout: 10_000 });
  const midTurn = (await state(page)).isAnimating[0] === 1;
  const { off, worst } = await againstWholeRedraw(page);
  check(midTurn && worst <= WHOLE_REDRAW_TOLERANCE, 'the picture drawn box by box in a move equals a whole redraw',
        `${off} channel values differ, by ${worst} at most${midTurn ? '' : '; the turn was over before the freeze'}`);
  await page.evaluate(() => window.numbrick.timeScale(1));
  await idle(page);
  const after = await state(page);
  const count = (s) => s.field.filter((n) => n > 0).length;
  check(after.field[move.x * H + move.y] === 0 && after.field[move.tx * H + move.ty] > 0 &&
        count(after) > count(start), 'a turn moves the brick and drops the preview',
        `(${move.x},${move.y}) -> (${move.tx},${move.ty}), bricks ${count(start)} -> ${count(after)}`);

  // ---- the loop sleeps when nothing moves, and a picture is drawn only when it changed
  const framesIdle = await page.evaluate(() => window.numbrick.frames);
  await page.waitForTimeout(300);
  const loop = await page.evaluate(() => ({ frames: window.numbrick.frames, drawn: window.numbrick.drawnFrames }));
  check(loop.frames === framesIdle && loop.drawn < loop.frames, 'no frames run while nothing moves',
        `${loop.frames} frames stepped, ${loop.drawn} drawn so far`);

  // While only a timer waits the page runs no frames, and wakes when it is due: the timer
  // ends on time, as if every frame had been stepped.
  const timer = await page.evaluate(async () => {
    const n = window.numbrick, before = n.frames, t0 = performance.now();
    n.destroyLater('webTestTimer', 1);
    await new Promise((ok) => setTimeout(ok, 500));
    const asleep = n.asleep() && !n.idle() && n.object('webTestTimer') !== null;
    const waiting = n.frames - before;
    while (n.object('webTestTimer') && performance.now() - t0 < 5000) await new Promise((ok) => setTimeout(ok, 20));
    return { asleep, waiting, gone: !n.object('webTestTimer'), ms: performance.now() - t0, frames: n.frames - before };
  });
  check(timer.asleep && timer.waiting <= 4 && timer.gone && timer.ms > 950 && timer.ms < 3000 && timer.frames <= 6,
        'while only a timer waits no frames run, and it ends on time',
        `${timer.waiting} frames in its first half second, gone after ${timer.ms.toFixed(0)} ms, ${timer.frames} frames in all`);

  // ---- a page cannot close itself: its pause screen has RESUME and no QUIT
  const pauseButton = await page.evaluate(() => window.numbrick.object('pauseButton'));
  await page.mouse.click(pauseButton.x, pauseButton.y);
  await idle(page);
  const pause = await page.evaluate(() => ({
    resume: window.numbrick.object('pauseScreen/plate/resumeButton'),
    quit: window.numbrick.object('pauseScreen/plate/quitButton'),
  }));
  check(pause.resume !== null && pause.quit === null, 'the pause screen offers no QUIT in a browser',
        pause.quit ? 'a QUIT button shows' : 'RESUME only');
  await page.mouse.click(pause.resume.x, pause.resume.y);
  await idle(page);

  // ---- a page flip
  const next = await page.evaluate(() => window.numbrick.object('navigation/next'));
  await page.mouse.click(next.x, next.y);
  await idle(page);
  const flipped = await state(page);
  check(flipped.index === start.index + 1 && flipped.game !== 'path', 'the next button flips to the next game',
        `${flipped.game} at ${flipped.index}`);

  const sounds = await page.evaluate(() => window.numbrick.sounds || 0);
  check(sounds > 0, 'sounds play through Web Audio once the player has pressed', `${sounds} started`);

  // ---- the store: one documented encoding per value, restored on reload
  const stored = await page.evaluate(() => Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)])));
  const decoded = Object.entries(stored).map(([k, v]) => [k, JSON.parse(v)]);
  check(decoded.length > 0 && decoded.every(([, v]) => ['int', 'float', 'string'].includes(v.kind) && 'value' in v) &&
        stored.UserProgress !== undefined && stored.path !== undefined,
        'localStorage holds {"kind","value"} records under the desktop keys', Object.keys(stored).join(', '));

  await page.reload();
  await page.waitForFunction(() => window.numbrick && window.numbrick.drawnFrames > 0, null, { timeout: 10_000 });
  const reloadMs = await page.evaluate(() => window.numbrick.firstFrameMs);
  await idle(page);
  const restored = await state(page);
  check(restored.game === 'path' && JSON.stringify(restored.field) === JSON.stringify(after.field),
        'after a reload the path game shows the saved board', `${count(restored)} bricks`);

  // A key: C is the coin shortcut; the new balance is in the store at once.
  await page.keyboard.press('c');
  await page.waitForFunction((c) => window.numbrick.state().coins === c + 500, restored.coins, { timeout: 10_000 });
  const progress = JSON.parse(await page.evaluate(() => localStorage.getItem('UserProgress')));
  check(progress.kind === 'string' && JSON.stringify(JSON.parse(progress.value)).includes(String(restored.coins + 500)),
        'a key reaches the game and its change is stored', progress.value);

  // Restart reloads the scene with a fresh board; once the page sleeps, what is on the
  // canvas is the whole new picture, not a stale or half-drawn one.
  const restart = await page.evaluate(() => window.numbrick.object('restartButton'));
  await page.mouse.click(restart.x, restart.y);
  await page.waitForFunction((old) => JSON.stringify(window.numbrick.state().field) !== old,
                             JSON.stringify(restored.field), { timeout: 10_000 });
  await idle(page);
  const fresh = await state(page);
  const settled = await againstWholeRedraw(page);
  check(fresh.score === 0 && count(fresh) > 0 && settled.worst <= WHOLE_REDRAW_TOLERANCE,
        'after a restart the page shows the whole new board once it sleeps',
        `${count(fresh)} bricks, ${settled.off} channel values off a whole redraw, by ${settled.worst} at most`);

  // Timing is measured by web/test/measure.mjs (make web-measure); here it is only shown.
  console.log(`info navigation to first frame: ${firstMs.toFixed(0)} ms first load, ${reloadMs.toFixed(0)} ms reload`);

  // ---- one tab at a time
  const second = await context.newPage();
  second.on('pageerror', (e) => errors.push(e.message));
  await second.goto(`${base}?seed=${SEED}`);
  await second.waitForSelector('#other-tab:not([hidden])', { timeout: 10_000 });
  const drawnWhileOther = await second.evaluate(() => (window.numbrick && window.numbrick.drawnFrames) || 0);
  await page.close();
  await second.waitForFunction(() => window.numbrick.drawnFrames > 0, null, { timeout: 10_000 });
  const takenOver = await second.evaluate(() => document.getElementById('other-tab').hidden);
  check(drawnWhileOther === 0 && takenOver, 'a second tab says the game is open elsewhere, and takes over when it closes');

  // ---- a phone: the portrait screen scaled into the viewport at the device pixel ratio
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
  await phone.addInitScript(pastTutorial);
  const small = await phone.newPage();
  await open(small);
  await idle(small);
  const size = await small.evaluate(() => { const c = document.getElementById('screen'); return [c.width, c.height]; });
  const arrow = await small.evaluate(() => window.numbrick.object('navigation/next'));
  await small.touchscreen.tap(arrow.x, arrow.y);
  await small.waitForFunction(() => window.numbrick.state().index === 2, null, { timeout: 10_000 });
  await idle(small);
  await small.screenshot({ path: join(outDir, 'phone.png') });
  check(size[0] === 1170 && size[1] === 2532, 'a phone gets a canvas of its device pixels, and taps land', size.join(' x '));
  await phone.close();

  // ---- a module that cannot run says so on the page
  const broken = await serve(webDir, 0, { '/numbrick.wasm': Buffer.from('not a module') });
  const failing = await browser.newContext();
  const sorry = await failing.newPage();
  await sorry.goto(`http://127.0.0.1:${broken.address().port}/`);
  const said = await sorry.waitForSelector('#failed:not([hidden])', { timeout: 10_000 }).then(() => true, () => false);
  check(said, 'a module that cannot start says so on the page');
  await failing.close();
  broken.close();

  check(errors.length === 0, 'no script errors', errors.join(' | '));
} catch (e) {
  check(false, 'the browser test ran through', e.message.split('\n')[0]);
} finally {
  await browser.close();
  server.close();
  clearTimeout(deadline);
}
console.log(`info the browser test took ${((Date.now() - t0) / 1000).toFixed(1)} s`);
console.log(`browser-test: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
