// The page's service worker: keeps the files of one build for offline play. `make web`
// writes the build's content hash below; a changed hash is a new worker, which the browser
// fetches and installs beside the running one and starts at the next start of the game
// (once no page of the old build is open), so a page never mixes files of two builds.
const BUILD = '@NUMBRICK_BUILD@';
const CACHE = 'numbrick-' + BUILD;
// Each file of the build and the SHA-256 of its bytes (the page is the stamped index.html).
const FILES = @NUMBRICK_FILES@;

const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');

// The page's address as the open page has it (with its ?seed=), which the browser holds
// already; a bare './' is another address to it.
async function pageAddress() {
  const scope = new URL('./', self.location).href;
  const open = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  const page = open.map((c) => new URL(c.url)).find((u) => u.origin + u.pathname === scope);
  return page ? page.href : './';
}

// A file as this build has it. The page has just loaded most of them: asked as usual, the
// browser answers from what it holds (or the server says it is unchanged) instead of
// sending it again; only bytes of another build (an old copy in the browser's cache) are
// fetched anew from the server, and refused if they still are not this build's.
async function keep(cache, file) {
  const address = file === './' ? await pageAddress() : file;
  for (const mode of ['default', 'reload']) {
    const response = await fetch(new Request(address, { cache: mode }));
    if (!response.ok) throw new Error(`${file}: ${response.status}`);
    const body = await response.clone().arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', body)) === FILES[file]) return cache.put(file, response);
  }
  throw new Error(`${file}: the server holds another build`);
}

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => Promise.all(Object.keys(FILES).map((f) => keep(cache, f)))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('numbrick-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The build's files from the cache (the page's own address with any ?seed= is the page);
// anything else from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(request.mode === 'navigate' ? './' : request, { ignoreSearch: request.mode === 'navigate' })
      .then((hit) => hit || fetch(request))));
});
