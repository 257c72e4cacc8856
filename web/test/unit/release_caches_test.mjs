// @ts-check
// The names of the caches the site's service worker keeps its releases in (web/site/release.js):
// each copy of the site on an origin, in a folder of its own, tells its releases from those of
// every other folder, one inside it or beside it whose path begins as its own does, and from the
// caches of releases before, which name no folder.
//
//   node --test web/test/unit/
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';
import {isReleaseCacheOf, isUnscopedReleaseCache, releaseCacheName} from '../../site/release.js';

describe('the caches of the site\'s releases', () => {
  // Each cache, by the folder and release id it was named for (null: another's, or of the form
  // before), and whether /a/'s worker takes it for one of its own.
  const cases = [
    {folder: '/a/', id: '1.0.0-0123456789abcdef', ofA: true},
    {folder: '/a/', id: '1.0.0-next-0123456789abcdef', ofA: true},
    {folder: '/', id: '1.0.0-0123456789abcdef', ofA: false},
    {folder: '/a/b/', id: '1.0.0-0123456789abcdef', ofA: false},
    {folder: '/a/-b/', id: '1.0.0-0123456789abcdef', ofA: false},
    {folder: '/a/-/', id: '1.0.0', ofA: false},
    {folder: '/ab/', id: '1.0.0-0123456789abcdef', ofA: false},
    {folder: '/x/a/', id: '1.0.0-0123456789abcdef', ofA: false},
  ];
  for (const {folder, id, ofA} of cases) {
    test(`a release of ${folder}${ofA ? ' is' : ' is not'} one of /a/'s`, () => {
      const name = releaseCacheName(folder, id);
      assert.equal(isReleaseCacheOf(name, '/a/'), ofA, name);
      assert.equal(isReleaseCacheOf(name, folder), true, `${name}, of ${folder}`);
      assert.equal(isUnscopedReleaseCache(name), false, `${name} names its folder`);
    });
  }

  test('a cache of the form before names no folder, and is no folder\'s by its name', () => {
    for (const name of ['missionfix-1.0.0-0123456789abcdef', 'missionfix-0.9-next-0123456789abcdef']) {
      assert.equal(isUnscopedReleaseCache(name), true, name);
      for (const folder of ['/', '/a/']) assert.equal(isReleaseCacheOf(name, folder), false, `${name}, of ${folder}`);
    }
  });

  test('a cache of another name is neither', () => {
    for (const name of ['other-cache', 'missionfix', 'workbox-precache-v2-/a/']) {
      assert.equal(isUnscopedReleaseCache(name), false, name);
      assert.equal(isReleaseCacheOf(name, '/a/'), false, name);
    }
  });
});
