// The page's service worker: it keeps one whole version of the site so the
// game starts and plays without a network, the asset packs the page fetches
// after its title included (registered once the title shows, its install is
// their background download). Every file but the page itself is
// asked for with its version (`?v=`), so a page only ever gets files of its
// own version: from this cache when the versions match, from the network
// otherwise. The page is asked of the network first, so a new version is
// played on the first visit after it is served; this worker's cache answers
// when the network does not.
const VERSION = '@MD_VERSION@';
const FILES = @MD_FILES@;
const CACHE = 'meadowdash-' + VERSION;
const PAGE = 'index.html?v=' + VERSION;

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(FILES.map(f => f + '?v=' + VERSION));
    // The asset packs name their version inside: one of another is not kept.
    for (const f of FILES.filter(f => f.startsWith('pack-'))) {
      const head = new Uint8Array(await (await cache.match(f + '?v=' + VERSION)).arrayBuffer(), 0, 64);
      if (!new TextDecoder().decode(head).includes('"version":"' + VERSION + '"'))
        throw new Error(f + ' on the server is not of version ' + VERSION);
    }
    // The page the server sends now must be this version's, or a newer one
    // would be kept under this version's name.
    const page = await fetch('./', { cache: 'no-cache' });
    const text = await page.clone().text();
    if (!text.includes(VERSION)) throw new Error('the server has moved on from version ' + VERSION);
    await cache.put(PAGE, page);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('meadowdash-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

async function pageFromNetwork(request) {
  // A network that answers nothing for long counts as none.
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), 4000);
  try {
    return await fetch(request, { signal: abort.signal });
  } finally {
    clearTimeout(timer);
  }
}

self.addEventListener('fetch', event => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(pageFromNetwork(request).catch(async () => (await caches.match(PAGE, { cacheName: CACHE })) || Response.error()));
    return;
  }
  if (url.searchParams.get('v') !== VERSION) return;
  event.respondWith(caches.match(request, { cacheName: CACHE }).then(r => r || fetch(request)));
});
