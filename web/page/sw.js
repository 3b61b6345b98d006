// Keeps the game's files so that it starts offline once it has been loaded. Each file comes
// from the network when there is one (so a new build is picked up at once) and from the cache
// when there is none. The feeds are left to the network: offline, the game is offline.
'use strict';

const CACHE = 'brindlemoor-site';
const FILES = ['./', 'index.html', 'page.js', 'style.css', 'manifest.webmanifest', 'icon.svg',
  'brindlemoor.js', 'brindlemoor.wasm', 'brindlemoor.data'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

function isSiteFile(url) {
  if (url.origin !== self.location.origin) return false;
  const scope = new URL('./', self.location.href);
  if (!url.href.startsWith(scope.href)) return false;
  const path = url.href.slice(scope.href.length).split('?')[0];
  return FILES.includes(path === '' ? './' : path) || path === 'settings.toml';
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || !isSiteFile(new URL(request.url))) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(request, response.clone());
      return response;
    } catch (e) {
      const kept = await cache.match(request, { ignoreSearch: true });
      if (kept) return kept;
      throw e;
    }
  })());
});
