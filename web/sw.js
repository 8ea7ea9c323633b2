// The page's service worker: keeps the files of one build for offline play. `make web`
// writes the build's content hash below; a changed hash is a new worker, which the browser
// fetches and installs beside the running one and starts at the next start of the game
// (once no page of the old build is open), so a page never mixes files of two builds.
const BUILD = '@NUMBRICK_BUILD@';
const CACHE = 'numbrick-' + BUILD;
const FILES = ['./', 'numbrick.js', 'numbrick.wasm', 'manifest.webmanifest',
               'icons/icon-192.png', 'icons/icon-512.png', 'icons/icon-maskable-512.png'];

self.addEventListener('install', (event) => {
  // From the server, never from the HTTP cache: the files must be this build's.
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' })))));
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
