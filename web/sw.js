// Keeps the game in the browser's cache so it starts offline and from the home screen. The build stamps
// the cache name with a digest of the files, so a new build replaces the old cache on its next visit.
const CACHE = 'runner-@BUILD@';
const FILES = ['./', 'index.html', 'page.css', 'storage.js', 'page.js', 'runner.js', 'runner.wasm', 'runner.data',
  'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

// Fetched past the browser's HTTP cache: a host that lets it keep files would otherwise fill the new
// build's cache with the old build's files.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('runner-') && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// Cache first: the files of one build never change. The address's query (?trace and the like) does not
// pick another copy of the page.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(
    caches.open(CACHE).then((cache) =>
      cache.match(event.request, { ignoreSearch: true }).then((hit) => hit || fetch(event.request))));
});
