// @ts-check
// The page's end-to-end tests, one part of them: a session of hundreds. page_test.mjs runs the
// parts in one browser, over what context.mjs gives them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, describe, it} from 'node:test';
import {atPhoneWidth, browser, compareRow, engine, from, keepScreenshot, keyActivatesButton,
        missionPaths, missions, once, page, unfold} from './context.mjs';

export function describeHundreds() {
  // A session of hundreds of rows: the lands folded once the list is past ten rows, each shown
  // by a click; the rows not repaired alone on asking; the status counting the session by result.
  describe('a session of hundreds', () => {
    const folder = once(() => fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-hundreds-')));
    after(() => fs.rmSync(folder(), {recursive: true, force: true}));
    const status = () => browser.evaluate(() => document.getElementById('status')?.textContent);
    // A mission over the size the page takes, refused without being read: a sparse file.
    const tooLarge = once(() => {
      const file = path.join(fs.mkdtempSync(path.join(folder(), 'large-')), 'large.dat');
      fs.closeSync(fs.openSync(file, 'w'));
      fs.truncateSync(file, 512 * 1024 * 1024 + 1);
      return file;
    });
    // The names of the rows the list shows, in order.
    const visibleRows = () => browser.evaluate(() => Array.from(document.querySelectorAll('#missions > li'))
      .filter((row) => row.checkVisibility()).map((row) => /** @type {HTMLElement} */ (row).dataset.name));
    const pressed = () => browser.evaluate(() => document.getElementById('failures-only')?.getAttribute('aria-pressed'));
    const noFailures = () => browser.evaluate(() => {
      const line = /** @type {HTMLElement} */ (document.getElementById('no-failures'));
      return line.checkVisibility() ? line.textContent : null;
    });

    // Ten rows, the longest list whose lands are shown; two of them fail.
    const ten = ['editor.dat', 'fixed.dat', 'editor-empty-chunks.dat', 'fixed-empty-chunks.dat',
                 'editor-turns-trailing.dat', 'editor-head.dat', 'editor-turn-across-pieces.dat',
                 'fixed-zero-before-piece.dat', 'fixed-head.dat', 'editor.dat'];
    it('folds the lands once the list is past ten rows, each one click away, and shows a short list\'s', async (t) => {
      const short = await page.choose(missionPaths(ten));
      assert.deepEqual(short.map((r) => r.folded), ten.map(() => false), 'ten rows: no land folded');
      for (let i = 0; i < short.length; ++i) await compareRow(short[i], i);
      // The eleventh row folds every land, those shown until now too.
      await page.chooseMissions(missionPaths(['fixed.dat']));
      await page.rowsSettled(11);
      const long = await page.rowsShown();
      assert.deepEqual(long.map((r) => r.folded), long.map((r) => r.result === 'ok'),
                       'eleven rows: every repaired row\'s land folded');
      assert.equal(await browser.evaluate(() => document.querySelectorAll('#missions img').length), 0,
                   'no picture on the page, so none decoded');
      for (const index of [0, 10]) {
        assert.ok(await browser.accessibleAs(`#missions > li:nth-child(${index + 1}) button.show-land`, 0,
                                             {role: 'button', name: `Show land of ${long[index].name}`}),
                  `row ${index + 1}'s Show land button is named for its mission, its visible words first`);
      }
      // One press shows the land of that row, from its own picture, and the keyboard is on it:
      // Enter where the engine's driven keys activate a button, else a click.
      const asked = 6;
      const byKey = await keyActivatesButton();
      t.diagnostic(`the land shown by ${byKey ? 'Enter' : 'a click'}`);
      const shown = await unfold(asked, byKey ? 'Enter' : undefined);
      assert.deepEqual(shown.land, {width: 1920, height: 696, complete: true, ofPicture: true},
                       'the land shown is the row\'s own picture');
      assert.equal(shown.folded, false, 'its button is gone');
      assert.deepEqual(await browser.evaluate(() => Array.from(document.querySelectorAll('#missions > li'))
        .flatMap((row, i) => (row.querySelector('.land img') ? [i] : []))), [asked], 'no other land is shown');
      assert.equal(await browser.evaluate(() => document.activeElement?.closest('#missions > li')?.querySelector('.land') ===
                                                document.activeElement), true, 'the focus is on the land box shown');
      await compareRow(shown, asked);
      await browser.click('button.full-size');
      assert.equal(await browser.evaluate(() =>
        /** @type {Element} */ (document.querySelector('.land img')).getBoundingClientRect().width), 1920,
                   'its full-size button shows it at 1920 pixels');
      await browser.click('button.full-size');
      // A land asked for stays shown as the list grows.
      await page.chooseMissions(missionPaths(['editor.dat']));
      await page.rowsSettled(12);
      const grown = await page.rowsShown();
      assert.deepEqual(grown.map((r, i) => r.land !== null ? i : -1).filter((i) => i >= 0), [asked],
                       'the land asked for is still shown, and only it');
      assert.equal(grown[11].folded, true, 'the new row\'s land is folded');
    });

    it('shows the rows not repaired alone on asking, as rows arrive, and counts the session by result', async () => {
      const first = [...missionPaths(['editor.dat', 'editor-head.dat']), tooLarge(), ...missionPaths(['fixed.dat', 'fixed-head.dat'])];
      await page.choose(first);
      const allFive = ['editor.dat', 'editor-head.dat', 'large.dat', 'fixed.dat', 'fixed-head.dat'];
      const notRepaired = ['editor-head.dat', 'large.dat', 'fixed-head.dat'];
      const done = 'Done: 5 missions: 2 repaired, 2 failed, 1 refused. Not repaired: editor-head.dat, large.dat, fixed-head.dat.';
      assert.equal(await status(), done, 'the status counts each result and names what was not repaired');
      assert.ok(await browser.accessibleAs('#failures-only', 0, {role: 'button', name: 'Failures only'}),
                'a button named Failures only');
      assert.equal(await pressed(), 'false', 'not pressed at first');
      assert.deepEqual(await visibleRows(), allFive, 'every row shown at first');
      // From the keyboard where the engine's driven keys activate a button, else clicked.
      const byKey = await keyActivatesButton();
      if (byKey) await browser.press('#failures-only', 'Enter');
      else await browser.click('#failures-only');
      assert.equal(await pressed(), 'true', `pressed (${byKey ? 'Enter' : 'a click'})`);
      assert.deepEqual(await visibleRows(), notRepaired, 'only the rows not repaired');
      assert.ok(await browser.accessibleAs('#missions', 0, {role: 'list', name: 'Missions of this session not repaired'}),
                'the list says it holds the rows not repaired');
      assert.equal(await status(), done, 'the status still counts the whole session');
      assert.equal(await noFailures(), null, 'nothing said of no failure');
      // Rows that arrive while it is on: shown once they fail, never while at work or once OK!.
      await page.chooseMissions([...missionPaths(['editor.dat', 'fixed-head.dat']), tooLarge(), ...missionPaths(['editor.dat'])]);
      const atWork = await browser.evaluate(() => Array.from(document.querySelectorAll('#missions > li:not([data-result])'))
        .filter((row) => row.checkVisibility()).length);
      assert.equal(atWork, 0, 'no row at work is shown');
      await page.rowsDone(9);
      assert.deepEqual(await visibleRows(), [...notRepaired, 'fixed-head.dat', 'large.dat'],
                       'the rows that arrived and were not repaired joined them, the others not');
      assert.equal(await status(), 'Done: 9 missions: 4 repaired, 3 failed, 2 refused. Not repaired: editor-head.dat, ' +
                                   'large.dat, fixed-head.dat and 2 more; Failures only lists them all.');
      await browser.click('#failures-only');
      assert.equal(await pressed(), 'false', 'pressed again: off');
      assert.deepEqual(await visibleRows(), [...allFive, 'editor.dat', 'fixed-head.dat', 'large.dat', 'editor.dat'],
                       'every row shown again');
      assert.ok(await browser.accessibleAs('#missions', 0, {role: 'list', name: 'Missions of this session'}));
      // A session where nothing failed: said so, instead of an empty list, until something fails.
      await page.choose(missionPaths(['editor.dat', 'fixed.dat']));
      assert.equal(await pressed(), 'false', 'a new session after Clear shows every row');
      await browser.click('#failures-only');
      assert.deepEqual(await visibleRows(), [], 'no row');
      assert.equal(await noFailures(), 'No mission failed: 2 missions are repaired.', 'said instead');
      await page.chooseMissions(missionPaths(['editor-head.dat']));
      await page.rowsDone(3);
      assert.equal(await noFailures(), null, 'no longer once one failed');
      assert.deepEqual(await visibleRows(), ['editor-head.dat'], 'the one that failed is shown');
      await browser.click('#failures-only');
    });

    // 200 rows: typical missions, every 40th a broken one, and one too large.
    const twoHundred = once(async () => {
      const session = fs.mkdtempSync(path.join(folder(), 'two-hundred-'));
      const paths = Array.from({length: 200}, (_, i) => {
        const number = String(i + 1).padStart(3, '0');
        if (i === 99) return tooLarge();
        const broken = (i + 1) % 40 === 0;
        const file = path.join(session, `${broken ? 'broken' : 'mission'}-${number}.dat`);
        fs.linkSync(path.join(missions, broken ? 'editor-head.dat' : 'editor.dat'), file);
        return file;
      });
      await page.clear();
      // What the status says, by the page's clock, while they are repaired.
      await browser.evaluate(() => {
        /** @type {[number, string | null][]} */
        const heard = [];
        window.missionfixTestHeard = heard;
        const status = /** @type {HTMLElement} */ (document.getElementById('status'));
        new MutationObserver(() => heard.push([performance.now(), status.textContent]))
          .observe(status, {childList: true, characterData: true, subtree: true});
      });
      await page.chooseMissions(paths);
      await page.rowsSettled(paths.length);
      return page.rowsShown();
    });
    const twoHundredFailed = ['broken-040.dat', 'broken-080.dat', 'large.dat', 'broken-120.dat', 'broken-160.dat',
                              'broken-200.dat'];
    it('keeps a session of 200 readable and its failures easy to find', async (t) => {
      const rows = await twoHundred();
      assert.deepEqual(rows.filter((r) => r.result !== 'ok').map((r) => r.name), twoHundredFailed);
      assert.equal(await status(), 'Done: 200 missions: 194 repaired, 5 failed, 1 refused. Not repaired: broken-040.dat, ' +
                                   'broken-080.dat, large.dat and 3 more; Failures only lists them all.');
      assert.equal(await browser.evaluate(() => document.querySelectorAll('#missions img').length), 0, 'no land decoded');
      // Read out as a mission's progress is: not at every row's end, a few milliseconds apart.
      const heard = await browser.evaluate(() => window.missionfixTestHeard ?? []);
      const counting = heard.filter(([, text]) => /^Repairing \d+ missions \(\d+ of 200 done\)…$/.test(text ?? ''));
      t.diagnostic(`the status said ${heard.length} things while the 200 were repaired, ${counting.length} of them ` +
                   'how many were done');
      for (let i = 1; i < counting.length; ++i) {
        const apart = counting[i][0] - counting[i - 1][0];
        assert.ok(apart >= 3000, `the count told ${apart.toFixed(0)} ms after the last: "${counting[i][1]}"`);
      }
      assert.match(heard.at(-1)?.[1] ?? '(nothing)', /^Done: 200 missions/, 'the last word is the session\'s end');
      const height = await browser.evaluate(() => document.documentElement.scrollHeight);
      t.diagnostic(`200 rows, their lands folded, make a page ${height} px tall at ${await browser.evaluate(() => innerWidth)} pixels`);
      // A compact list: a repaired mission's row is one line (its name, result, files and land's
      // button), a failure's two (the sentence under it).
      const rowHeights = await browser.evaluate(() => {
        const lineHeight = parseFloat(getComputedStyle(document.body).lineHeight);
        const heights = Array.from(document.querySelectorAll('#missions > li[data-result="ok"]'),
                                   (row) => row.getBoundingClientRect().height / lineHeight);
        return {tallest: Math.max(...heights), rows: heights.length};
      });
      assert.equal(rowHeights.rows, 194);
      assert.ok(rowHeights.tallest < 2.5, `a repaired mission's row is a line (the tallest: ${rowHeights.tallest.toFixed(1)} lines)`);
      await keepScreenshot(`hundreds-${engine}-${from}.png`, {whole: false});
      // The first failure, scrolled to as a user would find it.
      await browser.evaluate(() => document.querySelector('#missions > li[data-result="fail"]')?.scrollIntoView({block: 'center'}));
      await keepScreenshot(`hundreds-middle-${engine}-${from}.png`, {whole: false});
      await browser.click('#failures-only');
      try {
        assert.deepEqual(await visibleRows(), twoHundredFailed, 'Failures only: the rows not repaired alone');
        await keepScreenshot(`hundreds-failures-${engine}-${from}.png`);
      } finally {
        await browser.click('#failures-only');
        await browser.evaluate(() => scrollTo(0, 0));
      }
    });

    it('keeps a session of 200 readable at phone width, and dark', async (t) => {
      await twoHundred();
      await atPhoneWidth(t, async (suffix) => {
        await keepScreenshot(`hundreds-phone${suffix}.png`, {whole: false});
        await browser.evaluate(() => document.querySelector('#missions > li[data-result="fail"]')?.scrollIntoView({block: 'center'}));
        await keepScreenshot(`hundreds-phone-middle${suffix}.png`, {whole: false});
        await browser.evaluate(() => scrollTo(0, 0));
        await browser.click('#failures-only');
        await keepScreenshot(`hundreds-phone-failures${suffix}.png`);
        await browser.click('#failures-only');
      });
    });
  });
}
