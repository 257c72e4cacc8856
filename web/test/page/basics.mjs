// @ts-check
// The page's tests: the page itself, its ways in and its edges (a drop, the code page remembered,
// the page without JavaScript, a mission too large, a mission removed once chosen).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {describe, it} from 'node:test';
import {kLanguages} from '../../page/words/languages.js';
import {browser, chooseCodePage, compareRow, dropOnZone, engine, from, keepScreenshot,
        largeMission, missionPaths, missions, page, pageFile, pageUrl, sleep} from './context.mjs';

export function describeBasics() {
  describe('the page itself', () => {
    it('takes a drop of three missions, a broken one among them, in order', async () => {
      const names = ['editor.dat', 'editor-head.dat', 'fixed.dat'];
      await page.clear();
      await dropOnZone(missionPaths(names));
      await page.rowsSettled(names.length);
      const shown = await page.rowsShown();
      assert.deepEqual(shown.map((r) => r.name), names, 'three rows, in the order dropped');
      assert.deepEqual(shown.map((r) => r.result), ['ok', 'fail', 'ok'],
                       `the broken one fails among them (${shown.map((r) => r.line)})`);
      for (let i = 0; i < shown.length; ++i) await compareRow(shown[i], i);
      const status = await browser.evaluate(() => {
        const element = /** @type {HTMLElement} */ (document.getElementById('status'));
        return [element.textContent, element.getAttribute('aria-live')];
      });
      assert.deepEqual(status, ['Done: 3 missions: 2 repaired, 1 failed. Not repaired: editor-head.dat.', 'polite'],
                       'the status, read out to screen readers, says the drop is done and names ' +
                       'what failed');
      assert.match(shown[1].explain ?? '(none)', /ends before a whole mission/,
                   'the broken mission\'s row says what its read error means');
    });


    it('remembers the chosen code page over a reload', async () => {
      // The browser writes the storage on its own time: the page is opened anew until it shows
      // the choice, for a few seconds at most.
      await chooseCodePage(1251);
      let kept = '';
      for (let attempt = 0; attempt < 10 && kept !== '1251'; ++attempt) {
        await sleep(500);
        await page.reload();
        kept = await browser.evaluate(() => /** @type {HTMLSelectElement} */ (document.getElementById('code-page')).value);
      }
      await chooseCodePage(1252);
      assert.equal(kept, '1251', 'the code page chosen before the reload');
    });

    // Without JavaScript nothing on the page can work: it says so in one line, at the top, in
    // every language it speaks (only a script would know its reader's), and shows no control. Chromium is given the page with JavaScript turned off, as a user's setting
    // turns it off; the other engines are given the page's text in a frame sandboxed without
    // scripts, where HTML has scripting disabled too.
    it('says in one line, in each of its languages, that it needs JavaScript, and shows no control, without it', async () => {
      const html = browser.scripts ? null : fs.readFileSync(pageFile, 'utf8');
      if (browser.scripts) {
        await browser.scripts(false);
        await browser.open(pageUrl);
      } else {
        await browser.open('about:blank');
      }
      try {
        const shown = await browser.evaluate(async (text) => {
          let shownDocument = document;
          if (text !== null) {
            const frame = document.createElement('iframe');
            frame.sandbox.add('allow-same-origin');
            // In the page's flow, so that a screenshot of the whole page holds it.
            document.body.style.margin = '0';
            frame.style.cssText = 'display: block; width: 100%; height: 100vh; border: 0';
            const loaded = new Promise((resolve) => frame.addEventListener('load', resolve, {once: true}));
            frame.srcdoc = text;
            document.body.append(frame);
            await loaded;
            shownDocument = /** @type {Document} */ (frame.contentDocument);
          }
          const controls = Array.from(shownDocument.querySelectorAll('input, button, select, label, a[href], [tabindex]'))
            .filter((control) => control.getClientRects().length > 0).map((control) => control.outerHTML.slice(0, 80));
          const lines = Array.from(shownDocument.querySelectorAll('main p'), (line) => line.getClientRects().length > 0 ?
            [/** @type {HTMLElement} */ (line).lang, /** @type {HTMLElement} */ (line).innerText.trim()] : null)
            .filter((line) => line !== null);
          return {controls, lines, all: shownDocument.body.innerText};
        }, html);
        await keepScreenshot(`no-script-${engine}-${from}.png`);
        assert.deepEqual(shown.controls, [], 'no control is shown');
        assert.deepEqual(shown.lines, kLanguages.map(({tag, messages}) => [tag, messages['page.noScript']]),
                         'one line says what it needs, in every language of the page, each marked with its own');
        assert.equal(shown.lines[0][1], 'This page needs JavaScript, which runs only here, on this computer: turn it ' +
                                        'on for this page to repair missions.', 'English\'s first');
        assert.doesNotMatch(shown.all, /Loading|Choose|Code page|limit it tells/, 'nothing that waits for a script');
      } finally {
        if (browser.scripts) await browser.scripts(true);
        await page.open(pageUrl);
      }
    });

    // A size over the limit is said rounded up, so that it never reads as the limit itself, and
    // in bytes exactly.
    const oversized = [
      {bytes: 512 * 1048576 + 1, said: '536,870,913 bytes, 512.1 MiB'},
      {bytes: 513 * 1048576 - 1, said: '537,919,487 bytes, 513.0 MiB'},
      {bytes: 1024 * 1048576, said: '1,073,741,824 bytes, 1,024.0 MiB'},
    ];
    it('refuses a mission over 512 MiB, naming its size and the program', async () => {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-large-'));
      try {
        const files = oversized.map(({bytes}) => {
          const large = path.join(folder, `large-${bytes}.dat`);
          fs.closeSync(fs.openSync(large, 'w'));
          fs.truncateSync(large, bytes);
          return large;
        });
        const rows = await page.choose(files);
        oversized.forEach(({bytes, said}, i) => {
          assert.equal(rows[i].result, 'refused', `${bytes} bytes: refused (${rows[i].line})`);
          assert.equal(rows[i].line, `Not repaired here: large-${bytes}.dat is over 512 MiB (${said}), more ` +
                                     'than the page takes. Use the missionfix program for it.',
                       `${bytes} bytes: the line says it is over the limit, its size and the program`);
        });
        const footer = await browser.evaluate(() => document.querySelector('footer')?.textContent ?? '(none)');
        assert.match(footer, /missions up to\s+512 MiB;/, 'the page states the limit its worker keeps');
      } finally {
        fs.rmSync(folder, {recursive: true, force: true});
      }
    });

    // A mission that goes away after it was chosen, before the page has read it all: the page
    // must say so on its row, as the program says it cannot read a file, and go on.
    it('shows a FAIL: line for a mission removed from disk after it was chosen, and repairs the next', async (t) => {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-gone-'));
      try {
        const gone = path.join(folder, 'gone.dat');
        // Large enough to be read in many blocks, so that it is still being read when removed.
        if (!largeMission(t, gone, 96)) return;
        await page.clear();
        await page.chooseMissions([gone, path.join(missions, 'editor.dat')]);
        fs.truncateSync(gone, 0);
        fs.rmSync(gone);
        await page.rowsDone(2);
        const [first, second] = await page.rowsShown();
        if (first.line === 'OK!') {
          // Repaired whole: the engine had all of it (read at once, or held open) before it went.
          t.skip(`${browser.name} still read the whole mission after it was removed: nothing ` +
                 'unreadable to show here');
          return;
        }
        assert.equal(first.result, 'fail', `the removed mission's row: ${first.line}`);
        assert.match(first.line, /^FAIL:/, 'a FAIL: line, as the program gives');
        assert.match(first.explain ?? '(none)', /could not read this file/, 'said to be unreadable, not broken');
        assert.deepEqual(first.links, [], 'no download for it');
        assert.equal(second.line, 'OK!', `the next mission is repaired (${second.line})`);
      } finally {
        fs.rmSync(folder, {recursive: true, force: true});
      }
    });
  });
}
