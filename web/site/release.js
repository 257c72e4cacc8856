// @ts-check
// What the site's page (main.js) and its service worker (sw.js) share: the release a worker
// keeps, the names of the caches it keeps releases in, and what the page asks of a worker by
// postMessage.

/**
 * The release a worker keeps, as make_site.mjs hands it: its version, an id of the version and
 * the digest of its files' list (another for any byte changed), and each file of the site but
 * the worker, by its path from the site's folder.
 * @typedef {{version: string, id: string, files: {path: string, type: string, sha256: string}[]}} Release
 */

// A waiting worker is asked to take over; any worker which release it keeps, answered with the
// release on the port the message brings.
export const kTakeOver = 'missionfix-take-over';
export const kWhichRelease = 'missionfix-release';

// A release's cache: `missionfix-FOLDER-ID`, FOLDER the path of the worker's scope (the site's
// folder, which ends in "/"), ID the release's (which holds no "/"), so that copies of the site
// in several folders of one origin tell their caches apart. Releases before named theirs
// `missionfix-ID`, for the whole origin.
const kPrefix = 'missionfix-';

/**
 * The name of the cache of a release of the site whose folder is at `scope` (a path).
 * @param {string} scope
 * @param {string} id
 */
export const releaseCacheName = (scope, id) => `${kPrefix}${scope}-${id}`;

/**
 * Whether the cache named holds a release of the site at `scope`: its prefix, then an id alone.
 * The caches of /a/-b/ begin with the prefix of /a/'s too, but go on with a "/".
 * @param {string} name
 * @param {string} scope
 */
export function isReleaseCacheOf(name, scope) {
  const prefix = releaseCacheName(scope, '');
  return name.startsWith(prefix) && !name.slice(prefix.length).includes('/');
}

/**
 * Whether the cache named is of the form before, which names no folder: only its addresses
 * tell whose it is.
 * @param {string} name
 */
export const isUnscopedReleaseCache = (name) => name.startsWith(kPrefix) && !name.includes('/');
