// @ts-check
// The service worker of the page's site form: keeps the release's files (the page, its manifest
// and its icons, the release make_site.mjs hands serveRelease) in the browser's cache for the
// page's folder, and answers the page's address from there, so that the page opens
// without a network once it has been opened. The page registers it (main.js here), never from file://.
//
// A browser looks for a new worker whenever the page is opened, and takes this file for a new one
// when any byte of it differs: a new release changes the release's id and the files' digests.
// The new worker keeps the new release's files, each checked against its digest, in a cache of
// the release's own, named for the site's folder (the worker's scope) and the release, so that
// copies of the site in other folders of the same origin (an older release beside a newer one,
// two folders of one host) keep theirs. The files are all fetched and checked before any is kept,
// and a cache that held anything before the install is never removed by it: a host that serves
// a file of another release (a cache on the way, a host half updated), or none, fails the install,
// and the release kept stays as it was, to be tried again later. A worker of a release already
// kept whole (the same release id, its files as they were: a worker changed only in a comment)
// asks the server for nothing. The new worker then waits while the page of the older release is
// open, until the page asks it to take over (the page's user, for a release whose files differ;
// the page itself, at once, for the same release) or every window of the page has closed. Once it
// has taken over it removes its folder's earlier releases, and only those.
//
// Anything else is left to the network: the page itself asks for nothing, and the missions never
// leave it.
import {isReleaseCacheOf, isUnscopedReleaseCache, kTakeOver, kWhichRelease, releaseCacheName} from './release.js';

/** @typedef {import('./release.js').Release} Release */

/** @param {ArrayBuffer} bytes */
async function sha256(bytes) {
  return Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)),
                    (byte) => byte.toString(16).padStart(2, '0')).join('');
}

/**
 * The worker's listeners, for the release it keeps.
 * @param {Release} release
 */
export function serveRelease(release) {
  const worker = /** @type {ServiceWorkerGlobalScope} */ (/** @type {unknown} */ (self));
  // The folder the site is served from: the worker's own, and its scope.
  const folder = new URL('./', worker.location.href).href;
  const scope = new URL(worker.registration.scope).pathname;
  const cacheName = releaseCacheName(scope, release.id);
  const pageAddress = new URL('index.html', folder).href;
  const files = release.files.map((file) => ({...file, address: new URL(file.path, folder).href}));
  const kept = new Set(files.map((file) => file.address));

  /**
   * Whether the cache holds the file of the release already, its bytes the release's own.
   * @param {Cache | null} cache
   * @param {{address: string, sha256: string}} file
   */
  async function isKept(cache, file) {
    const response = await cache?.match(file.address);
    return response !== undefined && await sha256(await response.arrayBuffer()) === file.sha256;
  }

  // A file of the release, asked of the server anew (past the browser's HTTP cache) and checked.
  /** @param {{address: string, sha256: string}} file */
  async function fetchedBytes(file) {
    const response = await fetch(file.address, {cache: 'no-cache'});
    if (!response.ok) throw new Error(`${file.address}: ${response.status} ${response.statusText}`);
    const bytes = await response.arrayBuffer();
    if (await sha256(bytes) !== file.sha256) {
      throw new Error(`${file.address} is not the one of release ${release.id}`);
    }
    return bytes;
  }

  // Every file the release's cache lacks, fetched and checked, then kept as the plain answer of
  // its address: a host that redirects one (index.html to the folder) does not make the kept
  // answer a redirect, which a browser refuses for a page. A cache this made is removed again
  // when it could not be filled; one that was there before keeps what it held.
  async function keepRelease() {
    const existed = await caches.has(cacheName);
    const before = existed ? await caches.open(cacheName) : null;
    /** @type {{address: string, type: string, bytes: ArrayBuffer}[]} */
    const fetched = [];
    for (const file of files) {
      if (await isKept(before, file)) continue;
      fetched.push({address: file.address, type: file.type, bytes: await fetchedBytes(file)});
    }
    if (fetched.length === 0) return;
    const cache = before ?? await caches.open(cacheName);
    try {
      for (const {address, type, bytes} of fetched) {
        await cache.put(address, new Response(bytes, {headers: {'content-type': type}}));
      }
    } catch (error) {
      if (!existed) await caches.delete(cacheName);
      throw error;
    }
  }

  /**
   * Whether an unscoped cache is this folder's: every address it holds a file of the folder.
   * @param {string} name
   */
  async function unscopedOfThisFolder(name) {
    const requests = await (await caches.open(name)).keys();
    return requests.length > 0 && requests.every((request) => new URL('./', request.url).href === folder);
  }

  async function dropEarlierReleases() {
    for (const name of await caches.keys()) {
      if (name === cacheName) continue;
      if (isReleaseCacheOf(name, scope) || (isUnscopedReleaseCache(name) && await unscopedOfThisFolder(name))) {
        await caches.delete(name);
      }
    }
  }

  worker.addEventListener('install', (event) => event.waitUntil(keepRelease()));
  worker.addEventListener('activate', (event) => event.waitUntil(dropEarlierReleases()));
  worker.addEventListener('message', (event) => {
    if (event.data === kTakeOver) worker.skipWaiting();
    if (event.data === kWhichRelease) event.ports[0]?.postMessage(release);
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
    event.respondWith(caches.match(address, {cacheName}).then((response) => response ?? fetch(request)));
  });
}
