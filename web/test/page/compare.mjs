// @ts-check
// The page's end-to-end tests, one part of them: missions chosen 25 at a time through the file button, compared with the program. page_test.mjs runs the
// parts in one browser, over what context.mjs gives them.
import assert from 'node:assert/strict';
import {describe, it} from 'node:test';
import {compareRow, comparedMissions, missionPaths, once, page} from './context.mjs';

export function describeCompare() {
  describe('missions chosen 25 at a time through the file button, compared with the program', () => {
    const all = comparedMissions();
    for (let at = 0; at < all.length; at += 25) {
      const names = all.slice(at, at + 25);
      const shown = once(async () => {
        const rows = await page.choose(missionPaths(names));
        assert.deepEqual(rows.map((r) => r.name), names, 'a row for each mission, in order');
        return rows;
      });
      names.forEach((name, index) => {
        it(name, async () => compareRow((await shown())[index], index));
      });
    }
  });
}
