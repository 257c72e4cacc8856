// What make_site.mjs puts before sw.js, for its type check (tsconfig.sw.json): the release the
// service worker keeps.
declare const missionfixRelease: {
  version: string,
  // The version and the start of the SHA-256 of the files' list: another for any byte changed.
  id: string,
  // Each file of the site but the worker, by its path from the site's folder.
  files: {path: string, type: string, sha256: string}[],
};
