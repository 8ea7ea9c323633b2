// The browser test of the web build: Debian's chromium (through playwright-core) opens the
// page, compares its first picture with the desktop's headless picture of the same seed,
// plays a path-game turn, flips a page, reloads and finds the progress restored from
// localStorage, and checks that a second tab waits for the first and that the playing tab
// keeps the game across its reload, and that frames follow the picture (a clip, a pause, the
// falling game: web/test/measure-frames.mjs). It checks the module has no tail calls, the
// precompressed copies and their serving, a device-pixel-ratio change, the pause of a
// hidden page, the installable app (manifest, icons), offline play from the service worker
// and a new build taken at the next start, and the one request to keep the store.
//
//   node web/test/browser-test.mjs --web build-web/site --desktop build/app/numbrick
//
// It checks the sizes of the module too; the time to the first frame is measured apart, by
// web/test/measure.mjs.
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliDecompressSync, gunzipSync, gzipSync } from 'node:zlib';

import { serve } from '../serve.mjs';
import { launchChromium, launchWithProfile } from './browser.mjs';
import { measureFrames } from './measure-frames.mjs';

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
  console.log('FAIL the browser test ran out of time (120 s)');
  process.exit(1);
}, 120_000);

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

// ---- no tail calls: the module runs where WebAssembly has no return_call (Safari before
// 18.2). Chromium has no switch for them any more; node's V8 still has one, and compiling
// (which validates every function) with it off is what such an engine does.
const text = execFileSync('wasm-dis', [join(webDir, 'numbrick.wasm')], { maxBuffer: 1 << 30, encoding: 'utf8' });
const tailCalls = (text.match(/\breturn_call/g) || []).length;
const withoutTailCalls = (what) => spawnSync(process.execPath, ['--no-experimental-wasm-return-call', '-e',
  `WebAssembly.compile(require('fs').readFileSync(process.argv[1])).then(() => console.log('compiled'), (e) => console.log(e.message))`,
  what], { encoding: 'utf8' }).stdout.trim();
// A one-function module of a single return_call shows the switch is on.
const probe = join(outDir, 'return-call.wasm');
writeFileSync(probe, Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, 1, 4, 1, 0x60, 0, 0, 3, 2, 1, 0, 0x0a, 6, 1, 4, 0, 0x12, 0, 0x0b]));
const probed = withoutTailCalls(probe), shipped = withoutTailCalls(join(webDir, 'numbrick.wasm'));
check(tailCalls === 0 && probed !== 'compiled' && shipped === 'compiled',
      'the module holds no tail calls and compiles in an engine without them',
      `${tailCalls} return_call in wasm-dis, shipped module: ${shipped}; a return_call module: ${probed}`);

const server = await serve(webDir, 0, { '/desktop.png': desktopPicture() });
const base = `http://127.0.0.1:${server.address().port}/`;

// ---- precompressed copies: make web writes them, and the server sends each to a browser
// that takes it, with the headers a cache needs.
{
  const copies = [];
  for (const [name, body] of [['numbrick.js', js], ['numbrick.wasm', wasm]]) {
    const gzipped = readFileSync(join(webDir, `${name}.gz`)), brotli = readFileSync(join(webDir, `${name}.br`));
    copies.push({ name, same: gunzipSync(gzipped).equals(body) && brotliDecompressSync(brotli).equals(body),
                  gz: gzipped.length, br: brotli.length });
  }
  const served = [];
  for (const accept of ['gzip, deflate, br', 'gzip', 'br;q=0, gzip;q=0', '']) {
    const r = await fetch(`${base}numbrick.wasm`, { headers: { 'accept-encoding': accept } });
    const body = Buffer.from(await r.arrayBuffer());  // fetch undoes the encoding
    served.push({ accept, encoding: r.headers.get('content-encoding') || 'identity', vary: r.headers.get('vary'),
                  type: r.headers.get('content-type'), same: body.equals(wasm) });
  }
  const want = ['br', 'gzip', 'identity', 'identity'];
  check(copies.every((c) => c.same) && served.every((r, i) => r.encoding === want[i] && r.same &&
        r.vary === 'Accept-Encoding' && r.type === 'application/wasm'),
        'the gzip and brotli copies hold the module and script, and are served to who takes them',
        copies.map((c) => `${c.name} ${(c.gz / KB).toFixed(0)} KB gzip, ${(c.br / KB).toFixed(0)} KB brotli`).join('; ') +
        '; ' + served.map((r) => `"${r.accept}" -> ${r.encoding}`).join(', '));
}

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

  // ---- the page may be zoomed (the canvas alone takes every touch itself) and describes
  // itself to search engines and installers
  const head = await page.evaluate(() => ({
    viewport: document.querySelector('meta[name="viewport"]').content,
    description: (document.querySelector('meta[name="description"]') || {}).content || '',
    touch: getComputedStyle(document.getElementById('screen')).touchAction,
  }));
  check(!/user-scalable\s*=\s*(no|0)|maximum-scale/.test(head.viewport) && head.touch === 'none' && head.description.length > 20,
        'the page zooms, its canvas takes touches itself, and it has a description',
        `viewport "${head.viewport}", canvas touch-action ${head.touch}, description "${head.description}"`);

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

  // Frames follow the picture: a clip's frames at its pace, none paused, one per row step
  // (make web-measure follows them for longer).
  for (const [what, figures, ok, target] of await measureFrames(browser, `${base}?seed=1`, 4))
    check(ok, `${what}: ${target}`, figures);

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

  // ---- the playing tab keeps the game across its own reload; the waiting tab waits on
  {
    await page.reload();
    await page.waitForFunction(() => window.numbrick && window.numbrick.drawnFrames > 0, null, { timeout: 10_000 });
    await page.waitForTimeout(2500);  // past the waiting tab's grace
    const kept = await page.evaluate(() => ({ drawn: window.numbrick.drawnFrames, note: document.getElementById('other-tab').hidden }));
    const waits = await second.evaluate(() => ({ drawn: (window.numbrick && window.numbrick.drawnFrames) || 0,
                                                 note: !document.getElementById('other-tab').hidden }));
    await page.keyboard.press('c');  // the reloaded tab plays: a key reaches its game
    const coins = await page.waitForFunction((c) => window.numbrick.state().coins === c + 500, restored.coins + 500,
                                             { timeout: 5000 }).then(() => true, () => false);
    check(kept.drawn > 0 && kept.note && coins && waits.drawn === 0 && waits.note,
          'the playing tab keeps the game across its own reload while a second tab waits',
          `reloaded tab ${kept.drawn} frames drawn${coins ? ', takes keys' : ', NO KEYS'}; ` +
          `waiting tab ${waits.drawn} frames drawn, note ${waits.note ? 'shown' : 'HIDDEN'}`);
  }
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

  // ---- a new device pixel ratio alone (the window moved to a high-DPI screen) gets a canvas
  // of the new device pixels, with no resize of the window.
  {
    const ratioContext = await browser.newContext({ viewport: { width: 540, height: 960 }, deviceScaleFactor: 1 });
    await ratioContext.addInitScript(pastTutorial);
    const page = await ratioContext.newPage();
    await open(page);
    await idle(page);
    await page.evaluate(() => { window.resizes = 0; window.addEventListener('resize', () => ++window.resizes); });
    const cdp = await ratioContext.newCDPSession(page);
    const sizes = [];
    for (const ratio of [2, 1.5]) {
      await cdp.send('Emulation.setDeviceMetricsOverride', { width: 540, height: 960, deviceScaleFactor: ratio, mobile: false });
      // Headless chromium reports media changes at its next rendering update: one is forced.
      await cdp.send('Page.captureScreenshot', {});
      await page.waitForFunction((w) => document.getElementById('screen').width === w, 540 * ratio, { timeout: 5000 })
        .catch(() => {});
      await idle(page);
      sizes.push(await page.evaluate(() => { const c = document.getElementById('screen'); return `${c.width}x${c.height}`; }));
    }
    const resizes = await page.evaluate(() => window.resizes);
    const settled = await againstWholeRedraw(page);
    check(sizes.join(' ') === '1080x1920 810x1440' && settled.worst <= WHOLE_REDRAW_TOLERANCE,
          'a new device pixel ratio alone gets a canvas of the new device pixels, drawn whole',
          `ratio 2: ${sizes[0]}, ratio 1.5: ${sizes[1]}, ${resizes} resize events; ${settled.off} channel values off a whole redraw`);
    await ratioContext.close();
  }

  // ---- hidden, the game stands still: the falling brick does not fall while nobody sees it,
  // and goes on from where it was once the page shows again. The page is hidden as a
  // browser hides it (document.hidden and the event); its animation frames still come, so
  // only the page's own pause holds the brick.
  const hiding = await browser.newContext({ viewport: { width: 540, height: 960 }, deviceScaleFactor: 1 });
  await hiding.addInitScript(pastTutorial);
  await hiding.addInitScript(() => {
    if (!localStorage.getItem('UserProgress'))
      localStorage.setItem('UserProgress', JSON.stringify({ kind: 'string', value: '{"coins":0,"purchasedItems":["falling"]}' }));
  });
  const hid = await hiding.newPage();
  await open(hid);
  for (let i = 0; i < 6 && (await state(hid)).game !== 'falling'; ++i) {
    const arrow = await hid.evaluate(() => window.numbrick.object('navigation/next'));
    await hid.mouse.click(arrow.x, arrow.y);
    await hid.waitForTimeout(400);
  }
  const brickRow = () => hid.evaluate(() => window.numbrick.state().currentBrick[1]);
  const row0 = await brickRow();
  // Hidden just after a row's fall, so the next one is a second of game time away.
  await hid.waitForFunction((r) => window.numbrick.state().currentBrick[1] !== r, row0, { timeout: 5000 });
  const hiddenAt = await hid.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    document.dispatchEvent(new Event('visibilitychange'));
    return { row: window.numbrick.state().currentBrick[1], frames: window.numbrick.frames };
  });
  await hid.waitForTimeout(2500);
  const whileHidden = await hid.evaluate(() => ({ row: window.numbrick.state().currentBrick[1], frames: window.numbrick.frames }));
  await hid.evaluate(() => {
    delete document.visibilityState;
    delete document.hidden;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await hid.waitForTimeout(300);
  const justShown = await brickRow();
  await hid.waitForFunction((r) => window.numbrick.state().currentBrick[1] !== r, justShown, { timeout: 5000 })
    .catch(() => {});
  const fellOn = await brickRow();
  check((await state(hid)).game === 'falling' && whileHidden.row === hiddenAt.row &&
        whileHidden.frames - hiddenAt.frames <= 1 && justShown === hiddenAt.row && fellOn === hiddenAt.row - 1,
        'a hidden page holds the falling brick, and it falls on a row once shown',
        `row ${hiddenAt.row} when hidden, ${whileHidden.row} after 2.5 s hidden (${whileHidden.frames - hiddenAt.frames} frames), ` +
        `${justShown} just shown, then ${fellOn}`);
  await hiding.close();

  // ---- an app a phone keeps: installable, plays offline from its service worker, and takes
  // a new build at the next start once the worker found it. On a copy of the page, so a
  // second build can be made from it.
  {
    const appDir = mkdtempSync(join(tmpdir(), 'numbrick-web-app-'));
    cpSync(webDir, appDir, { recursive: true, filter: (src) => src === webDir || !basename(src).startsWith('.') });
    const appServer = await serve(appDir);
    const appBase = `http://127.0.0.1:${appServer.address().port}/`;
    const profile = join(appDir, '.profile');
    const appContext = await launchWithProfile(profile, { viewport: { width: 540, height: 960 }, deviceScaleFactor: 1, hasTouch: true });
    await appContext.addInitScript(pastTutorial);
    const start = async () => {
      const p = await appContext.newPage();
      p.on('pageerror', (e) => errors.push(e.message));
      await p.goto(`${appBase}?seed=${SEED}`);
      await p.waitForFunction(() => window.numbrick && window.numbrick.drawnFrames > 0, null, { timeout: 10_000 });
      await idle(p);
      return p;
    };
    let app = await start();
    const cdp = await appContext.newCDPSession(app);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    const { data: manifestText } = await cdp.send('Page.getAppManifest');
    const manifest = JSON.parse(manifestText || '{}');
    const icons = await app.evaluate(async (list) => Promise.all(list.map(async (i) => {
      const img = await createImageBitmap(await (await fetch(i.src)).blob());
      return `${i.purpose} ${i.sizes} ${img.width}x${img.height}`;
    })), manifest.icons || []);
    const wantIcons = ['any 192x192 192x192', 'any 512x512 512x512', 'maskable 512x512 512x512'];
    check(installabilityErrors.length === 0 && manifest.name === 'numbrick' && manifest.display === 'standalone' &&
          manifest.orientation === 'any' &&
          manifest.theme_color === '#FAF7F0' && manifest.background_color === '#FAF7F0' &&
          JSON.stringify(icons) === JSON.stringify(wantIcons),
          'the page is installable, its manifest names the app, its icons and the Daylight colours',
          `${installabilityErrors.map((e) => e.errorId).join(', ') || 'no installability errors'}; ` +
          `${manifest.display}, ${manifest.orientation}, theme ${manifest.theme_color}, background ${manifest.background_color}; ` +
          `icons ${icons.join(', ')}`);

    // Offline: the worker has the build's files; a reload starts the game and a turn is stored.
    await app.evaluate(() => navigator.serviceWorker.ready);
    await app.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10_000 });
    // The first visit downloads each file once: the worker keeps what the page just loaded
    // without fetching it again.
    {
      const bodies = new Map();
      for (const answer of appServer.sent.answers) {
        const [url, status, bytes] = answer.split(' ');
        if (status !== '200') continue;
        const path = new URL(url, appBase).pathname;
        bodies.set(path, [...(bodies.get(path) || []), Number(bytes)]);
      }
      const twice = [...bodies].filter(([, sizes]) => sizes.length > 1).map(([path, sizes]) => `${path} ${sizes.length}x`);
      const once = [...bodies.values()].reduce((sum, sizes) => sum + sizes[0], 0);
      check(twice.length === 0 && appServer.sent.bytes === once, 'a first visit downloads each file once, the worker included',
            `${(appServer.sent.bytes / KB).toFixed(0)} KB in ${bodies.size} files${twice.length ? '; again: ' + twice.join(', ') : ''}`);
    }
    const buildA = await app.evaluate(() => window.numbrick.build);
    await appContext.setOffline(true);
    await app.reload();
    await app.waitForFunction(() => window.numbrick && window.numbrick.drawnFrames > 0, null, { timeout: 10_000 });
    await idle(app);
    const noNetwork = await app.evaluate(() => fetch(`/not-cached-${Date.now()}`).then(() => false, () => true));
    const offBefore = await state(app);
    // A brick and an empty cell beside it.
    let step = null;
    for (let i = 0; i < offBefore.field.length && !step; ++i) {
      const x = Math.floor(i / offBefore.h), y = i % offBefore.h;
      if (!offBefore.field[i]) continue;
      for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
        const nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < offBefore.w && ny < offBefore.h && !offBefore.field[nx * offBefore.h + ny]) {
          step = { x, y, tx: nx, ty: ny };
          break;
        }
      }
    }
    const a = await app.evaluate(([x, y]) => window.numbrick.cell(x, y), [step.x, step.y]);
    const b = await app.evaluate(([x, y]) => window.numbrick.cell(x, y), [step.tx, step.ty]);
    await app.touchscreen.tap(a.x, a.y);
    await app.waitForFunction(() => window.numbrick.state().selected.length > 0, null, { timeout: 10_000 });
    await app.mouse.click(b.x, b.y);
    await app.waitForFunction((f) => JSON.stringify(window.numbrick.state().field) !== f, JSON.stringify(offBefore.field),
                              { timeout: 10_000 });
    await idle(app);
    const offAfter = await state(app);
    const storedBoard = await app.evaluate(() => JSON.parse(JSON.parse(localStorage.getItem('path')).value).field);
    await app.reload();
    await app.waitForFunction(() => window.numbrick && window.numbrick.drawnFrames > 0, null, { timeout: 10_000 });
    await idle(app);
    const offRestored = await state(app);
    check(noNetwork && offAfter.field[step.tx * offAfter.h + step.ty] > 0 &&
          JSON.stringify(offRestored.field) === JSON.stringify(offAfter.field) && storedBoard !== undefined,
          'offline, a reload starts the game, a turn plays and is stored',
          `network ${noNetwork ? 'unreachable' : 'REACHABLE'}; (${step.x},${step.y}) -> (${step.tx},${step.ty}); ` +
          `restored after an offline reload: ${JSON.stringify(offRestored.field) === JSON.stringify(offAfter.field)}`);
    await appContext.setOffline(false);

    // A new build on the server: the start that finds it still runs the old one whole (its
    // worker installs the new build beside it), and the next start runs the new one.
    const stamp = (file, f) => writeFileSync(join(appDir, file), f(readFileSync(join(appDir, file), 'utf8')));
    const buildB = [...buildA].reverse().join('');
    stamp('numbrick.js', (t) => t + '\n// the next build\n');
    execFileSync(process.execPath, [join(here, '../compress.mjs'), join(appDir, 'numbrick.js')]);
    stamp('index.html', (t) => t.replace(buildA, buildB));
    // The new build's worker names its files' hashes, as make web writes them.
    const sha = (file) => createHash('sha256').update(readFileSync(join(appDir, file))).digest('hex');
    stamp('sw.js', (t) => t.replace(buildA, buildB).replace(/'(\.\/|[\w./-]+)': '[0-9a-f]{64}'/g,
      (whole, file) => `'${file}': '${sha(file === './' ? 'index.html' : file)}'`));
    await app.close();
    app = await start();
    const finding = await app.evaluate(async () => {
      const reg = await navigator.serviceWorker.getRegistration();
      await reg.update().catch(() => {});
      for (let i = 0; i < 100 && !reg.waiting; ++i) await new Promise((ok) => setTimeout(ok, 50));
      const js = await (await fetch('numbrick.js')).text();
      return { build: window.numbrick.build, waiting: !!reg.waiting, oldScript: !js.includes('the next build') };
    });
    await app.close();
    // The waiting build takes over once its last page is gone, which the browser notes a
    // moment after the close: a player's next start comes later than this test's would.
    for (let i = 0; i < 100; ++i) {
      const taken = await Promise.all(appContext.serviceWorkers().map((w) =>
        w.evaluate(() => !self.registration.waiting && self.registration.active?.state === 'activated').catch(() => false)));
      if (taken.some(Boolean)) break;
      await new Promise((ok) => setTimeout(ok, 50));
    }
    app = await start();
    const next = await app.evaluate(async () => ({
      build: window.numbrick.build,
      newScript: (await (await fetch('numbrick.js')).text()).includes('the next build'),
    }));
    const nextState = await state(app);
    check(finding.build === buildA && finding.oldScript && finding.waiting && next.build === buildB && next.newScript &&
          JSON.stringify(nextState.field) === JSON.stringify(offAfter.field),
          'a new build is installed when found and taken at the next start, the game kept',
          `found at a start running ${finding.build}${finding.oldScript ? ' (old script)' : ' (MIXED script)'}, ` +
          `${finding.waiting ? 'installed and waiting' : 'NOT installed'}; next start runs ${next.build}`);
    await appContext.close();
    appServer.close();
    rmSync(appDir, { recursive: true, force: true });
  }

  // ---- the page asks once that the browser keep its store, and logs the answer
  {
    const askContext = await browser.newContext();
    await askContext.addInitScript(pastTutorial);
    await askContext.addInitScript(() => {
      if (!navigator.storage || !navigator.storage.persist) return;
      const persist = navigator.storage.persist.bind(navigator.storage);
      navigator.storage.persist = () => {
        sessionStorage.setItem('persistAsks', String(Number(sessionStorage.getItem('persistAsks') || 0) + 1));
        return persist();
      };
    });
    const ask = await askContext.newPage();
    const said = [];
    ask.on('console', (m) => { if (m.text().startsWith('storage: ')) said.push(m.text()); });
    await open(ask);
    await ask.waitForFunction(() => window.numbrick.storagePersisted !== undefined, null, { timeout: 5000 }).catch(() => {});
    await ask.reload();
    await ask.waitForFunction(() => window.numbrick && window.numbrick.drawnFrames > 0, null, { timeout: 10_000 });
    await ask.waitForTimeout(300);
    const asks = await ask.evaluate(() => Number(sessionStorage.getItem('persistAsks') || 0));
    check(asks === 1 && said.length === 1, 'the page asks once to keep its store, and logs the answer',
          `${asks} asks over two loads; ${said.join(' | ') || 'nothing logged'}`);
    await askContext.close();
  }

  // ---- a phone held sideways (a self-contained block): the wide arrangement, a path-game
  // turn played by touch, and the phone turned upright in the middle of the move
  {
    const sideways = await browser.newContext({ viewport: { width: 844, height: 390 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
    await sideways.addInitScript(pastTutorial);
    const turned = await sideways.newPage();
    // Which wait ran out, if one does.
    const until = (what, fn) =>
      turned.waitForFunction(fn, null, { timeout: 10_000 }).catch((e) => { throw new Error(`sideways, ${what}: ${e.message}`); });
    await open(turned);
    await until('settled', () => window.numbrick.idle());
    const before = await state(turned);
    const SH = before.h, held = (x, y) => before.field[x * SH + y];
    let step = null;
    for (let x = 0; x < before.w && !step; ++x)
      for (let y = 0; y < SH && !step; ++y) {
        if (held(x, y) === 0) continue;
        for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
          const nx = x + dx, ny = y + dy;
          if (!step && nx >= 0 && ny >= 0 && nx < before.w && ny < SH && held(nx, ny) === 0) step = { x, y, tx: nx, ty: ny };
        }
      }
    const next = await turned.evaluate(() => window.numbrick.object('navigation/next'));
    const cellFrom = await turned.evaluate(([x, y]) => window.numbrick.cell(x, y), [step.x, step.y]);
    const cellTo = await turned.evaluate(([x, y]) => window.numbrick.cell(x, y), [step.tx, step.ty]);
    await turned.screenshot({ path: join(outDir, 'sideways.png') });
    await turned.touchscreen.tap(cellFrom.x, cellFrom.y);
    await until('selected', () => window.numbrick.state().selected.length > 0);
    await turned.touchscreen.tap(cellTo.x, cellTo.y);
    await until('moving', () => window.numbrick.state().selected.length === 0);
    await turned.setViewportSize({ width: 390, height: 844 });
    await until('upright', () => window.numbrick.state().arrangement === 'tall');
    await until('moved', () => window.numbrick.idle());
    const after = await state(turned);
    check(before.arrangement === 'wide' && next && next.w >= 40 && next.h >= 40,
      'a phone held sideways gets the wide arrangement with touch targets of 40 CSS px', next ? `${next.w} x ${next.h}` : 'no next button');
    check(after.arrangement === 'tall' && after.game === before.game && after.field[step.x * SH + step.y] === 0 &&
      after.field[step.tx * SH + step.ty] > 0, 'a turn played by touch sideways ends its move after the phone is turned upright',
      `${JSON.stringify(step)} ${after.arrangement}`);
    await sideways.close();
  }

  // ---- a stored record with a lone surrogate (text another script wrote) is read but for
  // that character: as the raw character (it must not swallow the quote after it) and as the
  // escape JSON.stringify writes for it.
  {
    const inner = (theme) => `{"coins":77,"purchasedItems":["hex"],"currentThemeId":"${theme}"}`;
    const texts = {
      raw: '{"kind":"string","value":"' + inner('Day\uD800').replace(/"/g, '\\"') + '"}',
      escaped: JSON.stringify({ kind: 'string', value: inner('Day\uDC00') }),
    };
    const read = [];
    for (const [what, text] of Object.entries(texts)) {
      const odd = await browser.newContext({ viewport: { width: 540, height: 960 }, deviceScaleFactor: 1 });
      await odd.addInitScript(pastTutorial);
      await odd.addInitScript((t) => { if (!sessionStorage.getItem('seeded')) localStorage.setItem('UserProgress', t); sessionStorage.setItem('seeded', '1'); }, text);
      const p = await odd.newPage();
      await open(p);
      const coins = (await state(p)).coins;
      const kept = JSON.parse(JSON.parse(await p.evaluate(() => localStorage.getItem('UserProgress'))).value);
      read.push({ what, coins, hex: kept.purchasedItems.includes('hex') });
      await odd.close();
    }
    check(read.every((r) => r.coins === 77 && r.hex), 'a stored record with a lone surrogate keeps the rest of it',
          read.map((r) => `${r.what}: ${r.coins} coins${r.hex ? ', hex bought' : ', HEX LOST'}`).join('; '));
  }

  // ---- Figure Fit takes a figure dragged by mouse and by finger, upright and wide (a desktop
  // window, a phone held sideways), let go where the desktop driver's `drop` lets go: the
  // figure's lower-left corner over a free cell of an empty board, on the lowest row a
  // finger can reach (the figure is held above it). The placed bricks' box starts at that
  // cell, so the page's pointer reached the game where the board is drawn.
  //
  // Wide, a held figure is drawn smaller than the board's cells (the tray beside the board
  // keeps its upright scale, and the game rounds each brick to a cell of the larger board),
  // so a figure four or more cells long lands two bricks on one cell and is refused, with
  // the desktop driver's `drop` as with the page: there the next slot is tried, and the
  // refusals are shown.
  {
    const results = [];
    for (const [what, viewport, scale, touch, wide] of [
      ['upright, mouse', { width: 540, height: 960 }, 1, false, false],
      ['upright, touch', { width: 390, height: 844 }, 3, true, false],
      ['wide, mouse', { width: 1280, height: 800 }, 1, false, true],
      ['wide, touch', { width: 844, height: 390 }, 2, true, true],
    ]) {
      const ctx = await browser.newContext({ viewport, deviceScaleFactor: scale, hasTouch: touch, isMobile: touch });
      await ctx.addInitScript(pastTutorial);
      // An empty board with the tray used up: the game deals three new figures.
      await ctx.addInitScript(() => {
        if (localStorage.getItem('UserProgress')) return;
        localStorage.setItem('UserProgress', JSON.stringify({ kind: 'string', value: '{"coins":0,"purchasedItems":["figures"]}' }));
        localStorage.setItem('figures', JSON.stringify({ kind: 'string', value: JSON.stringify(
          { score: 0, topScore: 0, field: new Array(100).fill(0), figures: [-1, -1, -1], figureRotations: [0, 0, 0] }) }));
      });
      const p = await ctx.newPage();
      p.on('pageerror', (e) => errors.push(e.message));
      await open(p);
      for (let i = 0; i < 6 && (await state(p)).game !== 'figures'; ++i) {
        await p.keyboard.press('PageDown');
        await idle(p);
      }
      const cdp = touch ? await ctx.newCDPSession(p) : null;
      const finger = (type, at) => cdp.send('Input.dispatchTouchEvent',
        { type, touchPoints: type === 'touchEnd' ? [] : [{ x: at.x, y: at.y, id: 1 }] });
      const tries = [];
      let placed = null;
      for (let slot = 0; slot < 3 && !placed; ++slot) {
        const before = await state(p);
        const press = await p.evaluate((i) => window.numbrick.trayPoint(i), slot);
        if (before.game !== 'figures' || !press || before.field.some((n) => n > 0)) {
          tries.push(`slot ${slot + 1}: ${before.game} board, ${press ? 'a figure' : 'no figure'}`);
          break;
        }
        if (touch) await finger('touchStart', press); else { await p.mouse.move(press.x, press.y); await p.mouse.down(); }
        const held = await p.waitForFunction((i) => window.numbrick.trayHeld(i), slot, { timeout: 5000 }).then(() => true, () => false);
        let target = null, release = null;
        for (let y = 0; y < before.h && !release; ++y) {
          const r = await p.evaluate(([i, cy]) => window.numbrick.releasePoint(i, 0, cy), [slot, y]);
          if (r && r.x >= 1 && r.y >= 1 && r.x <= viewport.width - 1 && r.y <= viewport.height - 1) release = r, target = [0, y];
        }
        release = release || press;
        // Along the way in a few moves, as a hand goes.
        for (let i = 1; i <= 4; ++i) {
          const at = { x: press.x + (release.x - press.x) * i / 4, y: press.y + (release.y - press.y) * i / 4 };
          if (touch) await finger('touchMove', at); else await p.mouse.move(at.x, at.y);
        }
        if (touch) await finger('touchEnd', release); else await p.mouse.up();
        await idle(p);
        const after = await state(p);
        const fresh = [];
        after.field.forEach((n, i) => { if (n > 0 && !before.field[i]) fresh.push([Math.floor(i / after.h), i % after.h]); });
        const corner = fresh.length ? [Math.min(...fresh.map((c) => c[0])), Math.min(...fresh.map((c) => c[1]))] : null;
        tries.push(`slot ${slot + 1} ${held ? 'held' : 'NOT HELD'}, let go at (${release.x.toFixed(0)}, ${release.y.toFixed(0)}) ` +
                   `over ${JSON.stringify(target)}: ${fresh.length ? `${fresh.length} bricks from ${JSON.stringify(corner)}` : 'refused'}`);
        if (fresh.length) placed = { slot, ok: after.score > before.score && after.figures[slot] === -1 && target !== null &&
                                     JSON.stringify(corner) === JSON.stringify(target) };
      }
      results.push({ what, ok: placed !== null && placed.ok && (wide || placed.slot === 0), detail: tries.join('; ') });
      await ctx.close();
    }
    for (const r of results) check(r.ok, `Figure Fit places a figure dragged ${r.what} where it was let go`, r.detail);
  }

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
