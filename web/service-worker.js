// The page offline: on its first visit from a web server this service worker
// keeps every file of the page (web/pack.js fills in the list and their
// version), and from then on the page's files come from what it kept, with
// or without a network, at any address of the page's folder (a query, such
// as ?left=1, makes no other file). A new build is a new version: its
// service worker keeps the new files and, once it has them all, drops the
// old ones; the page loaded next is the new one.
'use strict';

const version = 'development';
const files = [];

// The caches of this copy of the page, by its folder's address: a copy in
// another folder of the same server keeps its own.
const ours = `trapezoid ${self.registration.scope} `;
const kept = `${ours}${version}`;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kept);
    // Past the browser's own cache, so that the files are this build's.
    await cache.addAll(['./', ...files].map((file) => new Request(file, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(ours) && name !== kept) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(kept);
    const file = await cache.match(request, { ignoreSearch: true });
    return file || fetch(request);
  })());
});
