// @ts-check
// The page's end-to-end tests, one part of them: the outputs through each sink the engine offers. page_test.mjs runs the
// parts in one browser, over what context.mjs gives them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, describe, it} from 'node:test';
import {servePage} from '../serve_page.mjs';
import {browser, chooseCodePage, compareRow, engine, from, missionPaths, missions, nativeRuns,
        once, opened, page, pageFile, pageUrl, sleep} from './context.mjs';

export function describeSinks() {
  // Where the outputs go: the browser's Blobs, or files of the page's own in the origin's private
  // file system where the browser gives the worker them (Firefox, and Chromium from a server),
  // or, past what the page keeps in memory, pieces in its store in IndexedDB where the browser
  // keeps Blobs there but gives no private files (Chromium from the disk; ?memory=1 sends every
  // output there); the page opened with ?sink=blob takes Blobs whatever the browser offers.
  // Every sink the engine offers is compared with the program.
  describe('the outputs through each sink the engine offers', () => {
    const compared = ['editor.dat', 'fixed.dat', 'editor-text-8mib.dat', 'editor-text-80mib.dat'];
    const sinkOf = () => browser.evaluate(() => document.documentElement.dataset.outputs);
    /** @param {string} url */
    const reopen = async (url) => {
      opened.add(url);
      await page.open(url);
    };
    // Chromium gives the private files only to a page from a server: one of the test's own.
    const otherServer = once(() => servePage(pageFile));
    after(async () => {
      await reopen(pageUrl);
      if (from === 'file' && engine === 'chromium') await (await otherServer()).close();
    });
    const privateUrl = async () => (from === 'file' && engine === 'chromium' ? (await otherServer()).url : pageUrl);
    /** @typedef {[string, number][]} Files  each file's name and size */
    // The folders of the page's own files and what they hold.
    const privateFiles = () => browser.evaluate(async () => {
      const root = await (await navigator.storage.getDirectory()).getDirectoryHandle('missionfix-pages', {create: true});
      /** @type {Record<string, [string, number][]>} */
      const folders = {};
      // @ts-ignore: a folder's handle is an async iterable of its entries.
      for await (const [name, handle] of root.entries()) {
        /** @type {[string, number][]} */
        const files = [];
        if (handle.kind === 'directory') {
          // @ts-ignore: as above.
          for await (const [file, entry] of handle.entries()) files.push([file, (await entry.getFile()).size]);
        }
        folders[name] = files.sort();
      }
      return folders;
    });
    /**
     * The page's own folder's files, once they are as `wanted` says, for a few seconds at most:
     * the worker removes files on its own time.
     * @param {(files: Files) => boolean} wanted
     */
    const ownFilesOnce = async (wanted) => {
      // The page's own folder's name, through its test hook.
      const own = await browser.evaluate(() => window.missionfixTestHook?.page?.folder ?? '');
      /** @type {Files} */
      let files = [];
      for (let waited = 0; waited < 50; ++waited) {
        files = (await privateFiles())[own] ?? [];
        if (wanted(files)) break;
        await sleep(100);
      }
      return files;
    };

    const sinks = [
      {sink: 'private', what: 'private files where it offers them', url: privateUrl},
      {sink: 'stored', what: 'its store on disk where it offers one and no private files',
       url: async () => `${pageUrl}?memory=1`},
      {sink: 'blob', what: 'Blobs when made to', url: async () => `${pageUrl}?sink=blob`},
    ];
    for (const {sink, what, url: urlOf} of sinks) {
      it(`repairs through ${what}, as the program does`, async (t) => {
        const url = await urlOf();
        await reopen(url);
        const offered = await sinkOf();
        t.diagnostic(`${browser.name}, the page from ${url}: the outputs go to ${offered}`);
        if (offered !== sink) {
          t.skip(`${browser.name} gives the page's worker no ${sink === 'private' ? 'private files' : 'store on disk'} ` +
                 `from ${url.split(':')[0]} (${offered}): another test here compared its outputs`);
          return;
        }
        assert.equal(offered, sink, `the outputs go to ${sink}`);
        const rows = await page.choose(missionPaths(compared));
        for (let i = 0; i < rows.length; ++i) await compareRow(rows[i], i);
      });
    }

    // The store on disk: the runs whose pieces it holds, by the page's folder name, read in the
    // page through IndexedDB.
    const storedRuns = () => browser.evaluate(async () => {
      const answer = (/** @type {IDBRequest} */ request) => new Promise((resolve, reject) => {
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      const opening = indexedDB.open('missionfix-pages');
      const database = /** @type {IDBDatabase} */ (await answer(opening));
      try {
        const keys = /** @type {[string, number, number, number][]} */ (
          await answer(database.transaction('pieces').objectStore('pieces').getAllKeys()));
        /** @type {Record<string, number[]>} */
        const runs = {};
        for (const [folder, run] of keys) {
          runs[folder] ??= [];
          if (!runs[folder].includes(run)) runs[folder].push(run);
        }
        return runs;
      } finally {
        database.close();
      }
    });
    it('keeps stored pieces only for the rows that hold them and the files offered', async (t) => {
      const url = `${pageUrl}?memory=1`;
      await reopen(url);
      if (await sinkOf() !== 'stored') {
        t.skip(`${browser.name} from ${url.split(':')[0]} gives the page no store on disk, or private files instead`);
        return;
      }
      // What a page closed in the middle of a mission left, its lock gone with it.
      await browser.evaluate(async () => {
        const opening = indexedDB.open('missionfix-pages');
        const database = await new Promise((resolve, reject) => {
          opening.onsuccess = () => resolve(opening.result);
          opening.onerror = () => reject(opening.error);
        });
        const transaction = database.transaction(['pieces', 'pages'], 'readwrite');
        transaction.objectStore('pages').put(true, 'left-by-a-closed-page');
        transaction.objectStore('pieces').put(new Blob(['left']), ['left-by-a-closed-page', 7, 0, 0]);
        await new Promise((resolve) => (transaction.oncomplete = resolve));
        database.close();
      });
      await reopen(url);
      const own = await browser.evaluate(() => window.missionfixTestHook?.page?.folder ?? '');
      const rows = await page.choose(missionPaths(['editor.dat', 'fixed.dat']));
      assert.deepEqual(rows.map((row) => row.line), ['OK!', 'OK!']);
      let stored = await storedRuns();
      assert.equal(stored['left-by-a-closed-page'], undefined, 'what a closed page left is removed');
      assert.deepEqual(stored[own]?.sort(), [1, 2], 'each row\'s pieces');
      // The first row's files offered for saving: kept past Clear; the second's go.
      await compareRow(rows[0], 0);
      await browser.click('#clear');
      for (let waited = 0; waited < 50 && (stored[own]?.length ?? 0) !== 1; ++waited) {
        await sleep(100);
        stored = await storedRuns();
      }
      assert.deepEqual(stored[own], [1], 'after Clear, only the pieces of the files offered');
    });

    it('keeps private files only for the rows that hold them', async (t) => {
      const url = await privateUrl();
      await reopen(url);
      if (await sinkOf() !== 'private') {
        t.skip(`${browser.name} gives the page's worker no private files from ${url.split(':')[0]}`);
        return;
      }
      // What a page closed in the middle of a mission left, its lock gone with it.
      await browser.evaluate(async () => {
        const root = await (await navigator.storage.getDirectory()).getDirectoryHandle('missionfix-pages', {create: true});
        const left = await root.getDirectoryHandle('left-by-a-closed-page', {create: true});
        const writable = await (await left.getFileHandle('7._copy', {create: true})).createWritable();
        await writable.write('left');
        await writable.close();
      });
      await reopen(url);
      assert.deepEqual(await ownFilesOnce((files) => files.length === 0), [], 'a new page\'s folder is empty');
      let folders = await privateFiles();
      for (let waited = 0; waited < 50 && folders['left-by-a-closed-page']; ++waited) {
        await sleep(100);
        folders = await privateFiles();
      }
      assert.equal(folders['left-by-a-closed-page'], undefined, 'what a closed page left is removed');
      await chooseCodePage(1252);
      const work = fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-private-'));
      try {
        const lost = path.join(work, 'Карта.dat');
        fs.copyFileSync(path.join(missions, 'editor.dat'), lost);
        const rows = await page.choose([path.join(missions, 'editor.dat'), lost]);
        assert.deepEqual(rows.map((r) => r.line), ['OK!', 'OK!']);
        const held = await ownFilesOnce((files) => files.length === 4);
        const sizes = fs.readdirSync(path.join(nativeRuns, 'editor.dat')).filter((f) => /\._at$|\.bmp$/.test(f))
          .map((f) => fs.statSync(path.join(nativeRuns, 'editor.dat', f)).size);
        assert.deepEqual(held.map(([, size]) => size).sort(), [...sizes, ...sizes].sort(),
                         `two files a row, of the outputs' sizes (${JSON.stringify(held)})`);
        // Repair again: the row's old files go, its new ones come.
        await browser.evaluate(() => {
          /** @type {HTMLSelectElement} */ (document.querySelector('.lost select')).value = '1251';
        });
        await browser.click('.lost button');
        await browser.waitFor(() => /** @type {HTMLElement} */ (document.querySelectorAll('#missions li')[1]).dataset.codePage === '1251');
        const before = new Set(held.map(([name]) => name));
        const kept = (/** @type {Files} */ files) => files.filter(([name]) => before.has(name)).length;
        const again = await ownFilesOnce((files) => files.length === 4 && kept(files) === 2);
        assert.deepEqual([again.length, kept(again)], [4, 2],
                         `the first row's two files kept, the second's made anew (${JSON.stringify(again)})`);
        // The first row's files offered for saving: kept past Clear, for the browser may still be
        // saving them; the second row's go.
        await compareRow((await page.rowsShown())[0], 0);
        const offered = again.filter(([name]) => before.has(name)).map(([name]) => name).sort();
        await browser.click('#clear');
        const left = await ownFilesOnce((files) => files.length === 2);
        assert.deepEqual(left.map(([name]) => name).sort(), offered,
                         `after Clear, only the files offered for saving (${JSON.stringify(left)})`);
      } finally {
        fs.rmSync(work, {recursive: true, force: true});
      }
    });
  });
}
