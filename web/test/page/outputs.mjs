// @ts-check
// The page's end-to-end tests, one part of them: every file the page says it made reaches the
// user. Outputs the browser keeps in memory stay within what it holds (made small here by the
// page's ?memory= switch): past it they go into the page's store on disk where the engine has
// one, else the next mission is refused before its run, in plain words; a zip offered is saved
// whole though the page is cleared while the browser saves it; a file given where a folder was
// asked is told as such; a long name is shortened in the status, whole in its row; the focus
// after Repair again shows the page's ring. page_test.mjs runs the parts in one browser, over
// what context.mjs gives them.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, describe, it} from 'node:test';
import {servePage} from '../serve_page.mjs';
import {browser, chooseCodePage, compareRow, downloadsOfRow, engine, from, missionPaths, missions,
        nativeRuns, once, opened, page, pageFile, pageUrl} from './context.mjs';

export function describeOutputs() {
  describe('every file the page says it made reaches the user', () => {
    const folder = once(() => fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-outputs-')));
    // Chromium gives the private files only to a page from a server: one of the test's own.
    const otherServer = once(() => servePage(pageFile));
    after(async () => {
      await page.open(pageUrl);
      if (from === 'file' && engine === 'chromium') await (await otherServer()).close();
      fs.rmSync(folder(), {recursive: true, force: true});
    });
    /** @param {string} url */
    const reopen = async (url) => {
      opened.add(url);
      await page.open(url);
    };
    const sinkOf = () => browser.evaluate(() => document.documentElement.dataset.outputs);
    const status = () => browser.evaluate(() => document.getElementById('status')?.textContent ?? '');

    // 6 MiB in memory: the first mission (its picture alone is 3.8 MiB) is always tried, the
    // next ones would pass it.
    const kSmallMemory = 6 * 1048576;
    it('keeps the outputs in memory within what the browser holds, says so before a choice, and past it stores or refuses them', async (t) => {
      await reopen(`${pageUrl}${pageUrl.includes('?') ? '&' : '?'}memory=${kSmallMemory}`);
      const sink = await sinkOf();
      const room = await browser.evaluate(() => {
        const line = /** @type {HTMLElement} */ (document.getElementById('room'));
        return line.hidden ? null : line.textContent;
      });
      t.diagnostic(`${browser.name} from ${from}: the outputs go to ${sink}; the page says: ${room}`);
      if (sink === 'private') {
        assert.match(room ?? '', /on this computer's disk/, 'said before a choice: on disk');
        t.skip(`${browser.name} from ${from} gives the page private files: nothing is kept in memory`);
        return;
      }
      const rows = await page.choose(missionPaths(['editor.dat', 'fixed.dat', 'editor-text-8mib.dat']));
      if (sink === 'stored') {
        // Past the memory, into the store on disk: every row repaired, its files the program's.
        assert.match(room ?? '', /on this computer's disk/, 'said before a choice: on disk');
        for (let i = 0; i < rows.length; ++i) await compareRow(rows[i], i);
        return;
      }
      assert.equal(sink, 'blob');
      assert.match(room ?? '', /^The browser keeps the repaired files in its memory: this session holds 6\.0 MiB more/,
                   'said before a choice: in memory, and how much more');
      assert.equal(rows[0].line, 'OK!', 'the first mission is tried');
      await compareRow(rows[0], 0);
      for (const row of rows.slice(1)) {
        assert.equal(row.result, 'refused', `${row.name}: refused before its run`);
        assert.match(row.line, /^Not repaired here: the repaired files of this session \([\d.]+ MiB\) fill what the browser holds for the page \(6 MiB\), and .+ needs [\d.]+ MiB more\. Download all, then Clear the list, and choose it again\.$/,
                     `${row.name}: what to do, in plain words`);
      }
      assert.match(await status(), /^Done: 3 missions: 1 repaired, 2 refused\./);
      await page.clear();
      const [again] = await page.choose(missionPaths(['fixed.dat']));
      assert.equal(again.line, 'OK!', 'after Clear there is room again');
    });

    // Chromium refuses Blobs past about 492 MiB in all (net::ERR_BLOB_OUT_OF_MEMORY): with the
    // outputs forced into Blobs, the row whose files it made but will not hold fails in plain
    // words instead of an OK! with files that cannot be read, and the next is refused before
    // its run.
    it('fails the row whose outputs the browser will not hold, and refuses the next before its run', async (t) => {
      if (engine !== 'chromium') {
        t.skip(`${browser.name} holds Blobs past what the bench went to (2 GiB): no refusal to show`);
        return;
      }
      await reopen(`${pageUrl}?sink=blob`);
      const large = path.join(missions, 'editor-text-80mib.dat');
      const named = fs.mkdtempSync(path.join(folder(), 'held-'));
      const paths = Array.from({length: 16}, (_, i) => {
        const file = path.join(named, `large-${i + 1}.dat`);
        fs.linkSync(large, file);
        return file;
      });
      await page.clear();
      await page.chooseMissions(paths);
      await page.rowsDone(paths.length);
      const rows = await page.rowsShown();
      const failed = rows.findIndex((row) => row.result !== 'ok');
      t.diagnostic(`the rows: ${rows.map((row) => row.result).join(' ')}`);
      if (failed < 0) {
        // Its limit moves: once it has a folder of its own for Blobs, it keeps more on the disk.
        t.skip(`${browser.name} held all ${rows.length} missions' Blobs here (about ${rows.length * 84} MiB): no refusal to show`);
        await page.clear();
        return;
      }
      assert.equal(rows[failed].line, 'FAIL:Stream write error');
      assert.match(rows[failed].explain ?? '', /^The browser made this mission's files but would not hold them/);
      assert.deepEqual(rows[failed].links, [], 'nothing offered of it');
      for (const row of rows.slice(failed + 1)) {
        assert.equal(row.result, 'refused', `${row.name}: refused before its run`);
        assert.match(row.line, /^Not repaired here: the repaired files of this session/);
      }
      if (failed > 0) {
        const picture = fs.readFileSync(path.join(nativeRuns, 'editor-text-80mib.dat', 'editor-text-80mib.dat.bmp'));
        const got = await browser.download(downloadsOfRow(failed - 1), 1);
        assert.ok(got?.bytes && Buffer.compare(got.bytes, picture) === 0, 'the last row held saves whole');
      }
      await page.clear();
    });

    // Outputs in the origin's private files (Chromium from a server, Firefox): the zip is made of
    // them, and Clear's new worker removed them while the browser was still saving it.
    it('saves a zip whole though the page is cleared while the browser saves it', async (t) => {
      const url = from === 'file' && engine === 'chromium' ? (await otherServer()).url : pageUrl;
      await reopen(url);
      const sink = await sinkOf();
      if (sink !== 'private') {
        t.skip(`${browser.name} from ${url.split(':')[0]} gives the page no private files (${sink}): ` +
               'its zip is made of Blobs, which the page never removes');
        return;
      }
      const rows = await page.choose(missionPaths(['editor.dat', 'fixed.dat', 'editor-text-80mib.dat']));
      assert.deepEqual(rows.map((row) => row.line), ['OK!', 'OK!', 'OK!']);
      // Clear the moment the zip is offered, as a user who clears at once does.
      await browser.evaluate(() => {
        const hook = window.missionfixTestHook?.page;
        const session = /** @type {any} */ (hook)?.session;
        const stop = session.subscribe((/** @type {{zip?: boolean}} */ change) => {
          if (!change.zip || session.zip.state !== 'made') return;
          stop();
          setTimeout(() => /** @type {HTMLButtonElement} */ (document.getElementById('clear')).click());
        });
      });
      const got = await browser.download('#download-all');
      assert.ok(got && got.bytes, 'the zip is saved');
      assert.equal(await browser.evaluate(() => document.querySelectorAll('#missions li').length), 0,
                   'the list was cleared at once');
      const zip = path.join(folder(), got.name);
      fs.writeFileSync(zip, got.bytes);
      const tested = execFileSync('unzip', ['-t', zip], {encoding: 'utf8'});
      assert.match(tested, /No errors detected in compressed data/, `unzip -t: ${tested}`);
      assert.match(tested, /testing: editor-text-80mib\.dat\._at +OK/, 'the large copy is whole in it');
    });

    it('tells a file given where a folder was asked for, and takes it as a mission', async (t) => {
      await reopen(pageUrl);
      if (await browser.evaluate(() => document.getElementById('folder-choice')?.hidden)) {
        t.skip(`${browser.name} is given folders through its folder picker, not the folder input`);
        return;
      }
      await page.clear();
      await browser.chooseFiles('#folder-files', missionPaths(['editor.dat']));
      const given = await browser.evaluate(() =>
        Array.from(document.getElementById('missions')?.querySelectorAll('li') ?? []).length);
      if (given === 0 && await browser.evaluate(() => document.querySelectorAll('#folders li').length) > 0) {
        t.skip(`${browser.name}'s driver gives a file chosen in the folder input as a folder's`);
        return;
      }
      await page.rowsSettled(1);
      assert.equal(await browser.evaluate(() => document.querySelector('#folders li')?.textContent),
                   '1 file was given where a folder was asked for: editor.dat is taken as a mission.');
      assert.equal((await page.rowsShown())[0].line, 'OK!');
    });

    it('says what a browser asks before it gives a folder\'s files, where it asks', async (t) => {
      const hint = await browser.evaluate(() => {
        const line = /** @type {HTMLElement} */ (document.getElementById('folder-hint'));
        const input = /** @type {HTMLElement} */ (document.getElementById('folder-choice'));
        return input.hidden ? null : line.textContent;
      });
      if (hint === null) {
        t.skip(`${browser.name} gives folders through its folder picker, which asks nothing of uploads`);
        return;
      }
      assert.match(hint, /may ask whether to "upload" the folder's files: the page only reads them here/);
    });

    it('shortens a long name in the status and names it whole in its row', async () => {
      const name = `${'a long name of a mission, '.repeat(8)}cut short.dat`;
      const file = path.join(fs.mkdtempSync(path.join(folder(), 'long-')), name);
      fs.copyFileSync(path.join(missions, 'editor-head.dat'), file);
      const [row] = await page.choose([file]);
      assert.equal(row.result, 'fail');
      assert.equal(await browser.evaluate(() => document.querySelector('#missions h3')?.textContent), name,
                   'the row names it whole');
      const said = await status();
      assert.equal(said, 'Done: 1 mission: 1 failed. Not repaired: a long name of a mission… mission, cut short.dat.',
                   'the status names its beginning and its end');
    });

    it('puts the focus after Repair again on the row\'s line, with the page\'s ring', async (t) => {
      await chooseCodePage(1252);
      const file = path.join(fs.mkdtempSync(path.join(folder(), 'again-')), 'Карта.dat');
      fs.copyFileSync(path.join(missions, 'editor.dat'), file);
      await page.choose([file]);
      await browser.evaluate(() => {
        /** @type {HTMLSelectElement} */ (document.querySelector('.lost select')).value = '1251';
      });
      await browser.click('.lost button');
      await browser.waitFor(() => /** @type {HTMLElement} */ (document.querySelector('#missions li')).dataset.codePage === '1251');
      const focused = await browser.evaluate(() => {
        const active = /** @type {HTMLElement} */ (document.activeElement);
        const style = getComputedStyle(active);
        return {line: active.classList.contains('line'), shown: active.matches(':focus'),
                ring: `${style.outlineWidth} ${style.outlineStyle}`};
      });
      assert.equal(focused.line, true, 'the focus is on the row\'s line');
      if (!focused.shown) {
        t.skip(`${browser.name}'s window has no focus here, so no element matches :focus`);
        return;
      }
      assert.equal(focused.ring, '3px solid', 'which shows the page\'s 3 px ring');
    });
  });
}
