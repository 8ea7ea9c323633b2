// Starts Debian's chromium (or NUMBRICK_CHROMIUM) headless through playwright-core, which
// never downloads a browser of its own. Playwright passes --no-sandbox itself.
import { spawnSync } from 'node:child_process';

import { chromium } from 'playwright-core';

export function findChromium() {
  if (process.env.NUMBRICK_CHROMIUM) return process.env.NUMBRICK_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    const r = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  throw new Error("no chromium on PATH (scripts/install-deps.sh --web installs Debian's)");
}

// The machine's network is closed but for loopback: no background connections at all.
const ARGS = ['--disable-gpu', '--disable-quic', '--disable-background-networking', '--disable-component-update',
              '--disable-sync', '--no-first-run'];

export function launchChromium() {
  return chromium.launch({ executablePath: findChromium(), headless: true, args: ARGS });
}

// A browser with a profile in `dir`, as a player's is: not incognito, so it can install
// the page as an app.
export function launchWithProfile(dir, options = {}) {
  return chromium.launchPersistentContext(dir, { executablePath: findChromium(), headless: true, args: ARGS, ...options });
}
