// @ts-check
// The page's end-to-end tests, one part of them: folders. page_test.mjs runs the
// parts in one browser, over what context.mjs gives them.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, describe, it} from 'node:test';
import {servePage} from '../serve_page.mjs';
import {browser, compareRow, engine, keepScreenshot, missions, nativeRuns, once, opened, page,
        pageFile, pageUrl} from './context.mjs';

export function describeFolders() {
  // Folders in: a folder's missions as rows, its subfolders and the program's own outputs of
  // another file there passed by; written into the folder where the browser lets the page write
  // there, else offered as downloads.
  describe('folders', () => {
    const work = once(() => fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-folders-')));
    after(() => fs.rmSync(work(), {recursive: true, force: true}));
    const digest = (/** @type {Buffer} */ bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
    // A folder on disk: two missions, a broken one, an earlier output of one of them (to be
    // passed by, and replaced where the page writes), and a subfolder with a mission in it.
    const missionsFolder = () => {
      const folder = fs.mkdtempSync(path.join(work(), 'Missions-'));
      for (const name of ['editor.dat', 'fixed.dat', 'editor-head.dat']) {
        fs.copyFileSync(path.join(missions, name), path.join(folder, name));
      }
      fs.writeFileSync(path.join(folder, 'fixed.dat._at'), 'an earlier copy');
      fs.mkdirSync(path.join(folder, 'older'));
      fs.copyFileSync(path.join(missions, 'editor.dat'), path.join(folder, 'older', 'inside.dat'));
      return folder;
    };
    /** @param {string} folder */
    const contentsOf = (folder) => Object.fromEntries(fs.readdirSync(folder, {recursive: true}).map(String).sort()
      .filter((name) => fs.statSync(path.join(folder, name)).isFile())
      .map((name) => [name, digest(fs.readFileSync(path.join(folder, name)))]));
    const folderNotes = () => browser.evaluate(() => Array.from(document.querySelectorAll('#folders li'),
      (item) => item.textContent ?? ''));
    const expectedNote = /^Folder (\S+): 3 missions; passed by: 1 subfolder and 1 file the program made of another\. /;

    it('walks the entries and handles the browser gives, and its folder input\'s files, into their files and folders', async () => {
      const walked = await browser.evaluate(async () => {
        const file = (/** @type {string} */ name) => new File([name], name);
        // An entry as a drop gives it: its files and folders in batches, then none.
        const entry = (/** @type {string} */ name, /** @type {boolean} */ isFile) => ({
          name, isFile, isDirectory: !isFile,
          file: (/** @type {(file: File) => void} */ give) => give(file(name)),
        });
        const batches = [[entry('b.dat', true), entry('sub', false)], [entry('a.dat', true)], []];
        const folderEntry = {createReader: () => ({
          readEntries: (/** @type {(entries: unknown[]) => void} */ give) => give(batches.shift() ?? []),
        })};
        // A handle as the File System Access API gives it.
        const handle = {values: async function* () {
          yield {kind: 'directory', name: 'sub'};
          yield {kind: 'file', name: 'c.dat', getFile: async () => file('c.dat')};
          yield {kind: 'file', name: 'a.dat', getFile: async () => file('a.dat')};
          yield {kind: 'directory', name: 'other'};
        }};
        // A folder input's files: the folder's own, and those of its subfolders.
        const chosen = ['maps/b.dat', 'maps/a.dat', 'maps/old/x.dat', 'maps/old/deep/y.dat', 'maps/new/z.dat']
          .map((relative) => {
            const made = file(relative.split('/').pop() ?? '');
            Object.defineProperty(made, 'webkitRelativePath', {value: relative});
            return made;
          });
        /** @param {{files: File[], folders: number}} listing */
        const shown = (listing) => ({files: listing.files.map((f) => f.name), folders: listing.folders});
        // The page's own walkers, through its test hook.
        const walkers = /** @type {NonNullable<NonNullable<Window['missionfixTestHook']>['page']>} */ (window.missionfixTestHook?.page);
        const fromEntry = shown(await walkers.listEntry(/** @type {any} */ (folderEntry)));
        const fromHandle = shown(await walkers.listHandle(/** @type {any} */ (handle)));
        const input = walkers.listInputFolder(chosen);
        return {fromEntry, fromHandle, input: {name: input.name, ...shown(input.listing)}};
      });
      assert.deepEqual(walked.fromEntry, {files: ['a.dat', 'b.dat'], folders: 1}, 'a drop\'s entry, in batches');
      assert.deepEqual(walked.fromHandle, {files: ['a.dat', 'c.dat'], folders: 2}, 'a folder handle');
      assert.deepEqual(walked.input, {name: 'maps', files: ['a.dat', 'b.dat'], folders: 2},
                       'a folder input: its own files, its subfolders counted once each');
    });

    // A folder on disk dropped on the page, the browser's question whether the page may write
    // there answered as given (headless, nobody answers it): its rows, once done, and whether the
    // folder is as it was.
    const dropFolder = async (/** @type {'granted' | 'denied'} */ answer) => {
      const dropped = missionsFolder();
      const before = contentsOf(dropped);
      await page.clear();
      await browser.evaluate((given) => {
        // @ts-ignore: the permission calls of folder handles are missing from TypeScript's types.
        FileSystemHandle.prototype.requestPermission = async () => given;
      }, answer);
      await /** @type {NonNullable<typeof browser.dropFiles>} */ (browser.dropFiles)('#drop', [dropped]);
      await page.rowsSettled(3);
      return {rows: await page.rowsShown(), untouched: () => assert.deepEqual(contentsOf(dropped), before,
                                                                             'the folder is as it was')};
    };

    it('takes a dropped folder\'s missions as rows with their downloads where it may not write there', async (t) => {
      if (!browser.dropFiles) {
        t.skip(`${browser.name}'s driver drops no files from the disk on a page`);
        return;
      }
      const {rows, untouched} = await dropFolder('denied');
      assert.deepEqual(rows.map((r) => r.name), ['editor-head.dat', 'editor.dat', 'fixed.dat'],
                       'the folder\'s missions, and not its subfolder\'s, nor the earlier copy');
      for (let i = 0; i < rows.length; ++i) await compareRow(rows[i], i);
      const [note] = await folderNotes();
      assert.match(note, expectedNote);
      assert.match(note, /offered as downloads: this browser does not let the page write into a folder/);
      untouched();
    });

    it('fails each mission whose files the browser then refuses to write, and writes nothing', async (t) => {
      if (!browser.dropFiles) {
        t.skip(`${browser.name}'s driver drops no files from the disk on a page`);
        return;
      }
      // The page is told yes, the browser itself says no when the files are written.
      const {rows, untouched} = await dropFolder('granted');
      assert.deepEqual(rows.map((r) => r.line), rows.map((r) =>
        `FAIL:Cannot create file "${r.name}._at". Access is denied`), 'each fails creating its copy');
      for (const row of rows) assert.match(row.explain ?? '', /could not write this file into the folder/);
      untouched();
    });

    // Chromium gives a folder to write into through its picker, which no test can answer, and
    // lets the page write into a folder dropped from the disk only once the user has said so:
    // the picker is replaced here by a folder of the origin's private files, which the page may
    // write into, filled as the folder on disk is, from a page of 127.0.0.1.
    it('writes into the folder picked each mission\'s repaired copy and picture, as the program does', async (t) => {
      const hasPicker = await browser.evaluate(() => !(/** @type {HTMLElement} */ (document.getElementById('pick-folder')).hidden));
      if (!hasPicker) {
        t.skip(`${browser.name} has no folder picker: a folder's files are offered as downloads`);
        return;
      }
      const served = await servePage(pageFile);
      try {
        opened.add(served.url);
        await page.open(served.url);
        if (await browser.evaluate(() => !navigator.storage?.getDirectory)) {
          t.skip(`${browser.name} gives this page no private files to stand for a folder`);
          return;
        }
        const local = missionsFolder();
        // A mission whose picture's name is taken by a folder there.
        fs.copyFileSync(path.join(missions, 'editor.dat'), path.join(local, 'taken.dat'));
        const names = fs.readdirSync(local).filter((name) => fs.statSync(path.join(local, name)).isFile());
        // The folder's files reach the page through an input of the test's own.
        await page.handOver(names.map((name) => path.join(local, name)));
        await browser.evaluate(async () => {
          const helper = /** @type {HTMLInputElement} */ (document.getElementById('test-helper'));
          const root = await navigator.storage.getDirectory();
          await root.removeEntry('picked', {recursive: true}).catch(() => {});
          const folder = await root.getDirectoryHandle('picked', {create: true});
          for (const file of Array.from(helper.files ?? [])) {
            const writable = await (await folder.getFileHandle(file.name, {create: true})).createWritable();
            await writable.write(file);
            await writable.close();
          }
          const older = await folder.getDirectoryHandle('older', {create: true});
          await (await older.getFileHandle('inside.dat', {create: true})).createWritable().then((w) => w.close());
          await folder.getDirectoryHandle('taken.dat.bmp', {create: true});
          helper.remove();
          // @ts-ignore: showDirectoryPicker is missing from TypeScript's types.
          window.showDirectoryPicker = async () => folder;
        });
        await browser.click('#pick-folder');
        await page.rowsSettled(4);
        const rows = await page.rowsShown();
        assert.deepEqual(rows.map((r) => [r.name, r.line]),
                         [['editor-head.dat', 'FAIL:Stream read error'], ['editor.dat', 'OK!'], ['fixed.dat', 'OK!'],
                          ['taken.dat', 'FAIL:Cannot create file "taken.dat.bmp". Access is denied']]);
        assert.match(rows[3].explain ?? '', /could not write this file into the folder/);
        const [note] = await folderNotes();
        assert.match(note, /^Folder picked: 4 missions; passed by: 2 subfolders and 1 file the program made of another\. /);
        assert.match(note, /written into the folder, beside its mission/);
        const written = await browser.evaluate(async () => {
          const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('picked');
          /** @type {Record<string, string>} */
          const digests = {};
          // @ts-ignore: a folder's handle is an async iterable of its entries.
          for await (const entry of folder.values()) {
            if (entry.kind !== 'file') continue;
            const bytes = await (await entry.getFile()).arrayBuffer();
            digests[entry.name] = Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)),
                                             (b) => b.toString(16).padStart(2, '0')).join('');
          }
          return digests;
        });
        /** @type {Record<string, string>} */
        const expected = {};
        for (const name of ['editor-head.dat', 'editor.dat', 'fixed.dat']) {
          expected[name] = digest(fs.readFileSync(path.join(missions, name)));
        }
        expected['taken.dat'] = expected['editor.dat'];
        for (const name of ['editor.dat', 'fixed.dat']) {
          for (const output of [`${name}._at`, `${name}.bmp`]) {
            expected[output] = digest(fs.readFileSync(path.join(nativeRuns, name, output)));
          }
        }
        assert.deepEqual(Object.fromEntries(Object.entries(written).sort()), Object.fromEntries(Object.entries(expected).sort()),
                         'the missions untouched, the earlier copy replaced, the program\'s files beside each, ' +
                         'nothing of the broken mission, nor of the one whose picture could not be made');
        assert.equal(await browser.evaluate(() => document.querySelector('#missions .written')?.textContent),
                     'Written into the folder picked: editor.dat._at, editor.dat.bmp.');
        // Nothing outside the folder: the origin's other files as they were.
        const others = await browser.evaluate(async () => {
          const root = await navigator.storage.getDirectory();
          const names = [];
          // @ts-ignore: as above.
          for await (const name of root.keys()) names.push(name);
          return names.sort();
        });
        assert.ok(others.every((name) => name === 'picked' || name === 'missionfix-pages'),
                  `nothing written beside the folder (${others})`);
        await keepScreenshot(`folder-${engine}.png`);
      } finally {
        await page.open(pageUrl);
        await served.close();
      }
    });
  });
}
