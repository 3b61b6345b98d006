// Keeps the game's files so that it starts at once on a repeat visit and offline once loaded.
// Every file but the page itself has its content's hash in its name and never changes: those come
// from the cache first. The page is asked for on each visit (a new build is picked up at once),
// but a server that fails or is slow to answer gets 3 s, then the page kept from last time starts
// the game. The feeds are left to the network: offline, the game is offline.
'use strict';

const CACHE = {{cache}};
const FILES = {{precache}};
const PAGE_WAIT_MS = 3000;
// Once the server has failed the page, the files asked for right after it do not wait again.
const DOWN_FOR_MS = 10000;
let serverDownUntil = 0;

// The page put what it fetched into the cache before registering this worker: only what is still
// missing is fetched, and that through the browser's own cache.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const file of FILES) {
      if (!(await cache.match(file))) await cache.add(file);
    }
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name !== CACHE && name.startsWith('brindlemoor-')) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The path inside the site, or null for anything else.
function sitePath(url) {
  if (url.origin !== self.location.origin) return null;
  const scope = new URL('./', self.location.href).href;
  return url.href.startsWith(scope) ? url.href.slice(scope.length).split(/[?#]/)[0] : null;
}

// The network's answer when it comes in time and is good; else the kept copy; else, when `waitOn`,
// whatever the network says when it says it, or a 504 at once.
async function networkFirst(request, key, waitOn) {
  const cache = await caches.open(CACHE);
  const network = fetch(request).then(async (response) => {
    if (response.ok) {
      serverDownUntil = 0;
      await cache.put(key, response.clone());
    }
    return response;
  });
  const wait = Date.now() < serverDownUntil ? 0 : PAGE_WAIT_MS;
  const late = new Promise((resolve) => setTimeout(() => resolve(null), wait));
  const first = await Promise.race([network.catch(() => null), late]);
  if (first && first.ok) return first;
  if (!first || first.status >= 500) serverDownUntil = Date.now() + DOWN_FOR_MS;
  const kept = await cache.match(key);
  if (kept) return kept;
  if (first || waitOn) return first || network;
  network.catch(() => {});
  return new Response('', { status: 504, statusText: 'Gateway Timeout' });
}

async function cacheFirst(request, key) {
  const cache = await caches.open(CACHE);
  const kept = await cache.match(key);
  if (kept) return kept;
  const response = await fetch(request);
  if (response.ok) await cache.put(key, response.clone());
  return response;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const path = sitePath(new URL(request.url));
  if (path === null) return;
  if (request.mode === 'navigate' || path === '' || path === 'index.html') {
    event.respondWith(networkFirst(request, './', true));
  } else if (FILES.includes(path)) {
    event.respondWith(cacheFirst(request, path));
  } else if (path === 'settings.toml') {
    // Optional: a server that says nothing in time must not hold the game up.
    event.respondWith(networkFirst(request, path, false));
  }
});
