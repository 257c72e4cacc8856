// @ts-check
// The service worker of the page's site form: keeps the release's files (the page, its manifest
// and its icons, the release make_site.mjs hands serveRelease) in the browser's cache for the
// page's folder, and answers the page's address from there, so that the page opens
// without a network once it has been opened. The page registers it (main.js here), never from file://.
//
// A browser looks for a new worker whenever the page is opened, and takes this file for a new one
// when any byte of it differs: a new release changes the release's id and the files' digests.
// The new worker keeps the new release's files under a cache of their own, each checked against
// its digest, so that a host that still serves some file of an older release (a cache on the way)
// leaves the release kept as it was, to be tried again later; then it waits while the page of
// the older release is open, which says so, until the page asks it to take over (it then
// reloads) or every window of the page has closed. Once it takes over it removes the caches of
// the releases before it.
//
// Anything else is left to the network: the page itself asks for nothing, and the missions never
// leave it.

/**
 * The release the worker keeps: its version, an id of the version and the digest of its files'
 * list (another for any byte changed), and each file of the site but the worker, by its path from
 * the site's folder.
 * @typedef {{version: string, id: string, files: {path: string, type: string, sha256: string}[]}} Release
 */

/**
 * The worker's listeners, for the release it keeps.
 * @param {Release} release
 */
export function serveRelease(release) {
  const worker = /** @type {ServiceWorkerGlobalScope} */ (/** @type {unknown} */ (self));
  const cacheName = `missionfix-${release.id}`;
  // The folder the site is served from: the worker's own.
  const folder = new URL('./', worker.location.href).href;
  const pageAddress = new URL('index.html', folder).href;
  const kept = new Set(release.files.map((file) => new URL(file.path, folder).href));

  /** @param {ArrayBuffer} bytes */
  async function sha256(bytes) {
    return Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)),
                      (byte) => byte.toString(16).padStart(2, '0')).join('');
  }

  // Each file of the release, asked of the server anew (past the browser's HTTP cache), checked, and
  // kept as the plain answer of its address: a host that redirects one (index.html to the folder)
  // does not make the kept answer a redirect, which a browser refuses for a page.
  async function keepRelease() {
    const cache = await caches.open(cacheName);
    try {
      for (const file of release.files) {
        const address = new URL(file.path, folder).href;
        const response = await fetch(address, {cache: 'no-cache'});
        if (!response.ok) throw new Error(`${address}: ${response.status} ${response.statusText}`);
        const bytes = await response.arrayBuffer();
        if (await sha256(bytes) !== file.sha256) {
          throw new Error(`${address} is not the one of release ${release.id}`);
        }
        await cache.put(address, new Response(bytes, {headers: {'content-type': file.type}}));
      }
    } catch (error) {
      await caches.delete(cacheName);
      throw error;
    }
  }

  async function dropOlderReleases() {
    for (const name of await caches.keys()) {
      if (name.startsWith('missionfix-') && name !== cacheName) await caches.delete(name);
    }
  }

  worker.addEventListener('install', (event) => event.waitUntil(keepRelease()));
  worker.addEventListener('activate', (event) => event.waitUntil(dropOlderReleases()));
  worker.addEventListener('message', (event) => {
    if (event.data === 'missionfix-take-over') worker.skipWaiting();
  });

  // The page at its address, its folder's and with any query (?sink=blob); the manifest and the
  // icons at theirs. The network only when the browser has let the cache go.
  worker.addEventListener('fetch', (event) => {
    const {request} = event;
    if (request.method !== 'GET') return;
    const url = new URL(request.url);
    url.search = '';
    url.hash = '';
    const address = request.mode === 'navigate' && url.href === folder ? pageAddress : url.href;
    if (!kept.has(address)) return;
    event.respondWith(caches.open(cacheName)
      .then((cache) => cache.match(address))
      .then((response) => response ?? fetch(request)));
  });
}
