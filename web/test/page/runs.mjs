// @ts-check
// The page's end-to-end tests, one part of them: runs and their answers. page_test.mjs runs the
// parts in one browser, over what context.mjs gives them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {execFileSync} from 'node:child_process';
import {after, describe, it} from 'node:test';
import {browser, chooseCodePage, compareRow, downloadsOfRow, dropOnZone, leavingAsks, missionPaths,
        native, once, page, sleep} from './context.mjs';

export function describeRuns() {
  // Each repair of a mission is a run of its own, whose reads are answered through calls of their
  // own: the page's answers are held back here, by a hook on the page's side of its worker's
  // messages, and let go later, their bytes spoiled where the test says so, so that an answer
  // taken by a run it was not meant for would show in the files.
  describe('runs and their answers', () => {
    const work = once(() => fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-runs-')));
    after(() => fs.rmSync(work(), {recursive: true, force: true}));
    // While window.missionfixHold(n) says so of the page's nth answer that carries a buffer, the
    // answer is kept (its bytes overwritten with 0xEE while window.missionfixSpoil is set), until
    // window.missionfixRelease() sends every answer kept on, in order.
    const hook = () => browser.evaluate(() => {
      if (window.missionfixHeld) return;
      /** @type {NonNullable<Window['missionfixHeld']>} */
      const kept = [];
      window.missionfixHeld = kept;
      window.missionfixHold = () => false;
      window.missionfixSpoil = false;
      window.missionfixAnswered = 0;
      const post = Worker.prototype.postMessage;
      /**
       * @this {Worker}
       * @param {any} message
       * @param {any} transfer
       */
      const holding = function (message, transfer) {
        const answer = message && message.value && message.value.buffer instanceof ArrayBuffer;
        const answered = (window.missionfixAnswered ?? 0) + (answer ? 1 : 0);
        window.missionfixAnswered = answered;
        if (answer && window.missionfixHold?.(answered)) {
          if (window.missionfixSpoil) new Uint8Array(message.value.buffer).fill(0xEE);
          kept.push([this, message, transfer]);
          return undefined;
        }
        return post.call(this, message, {transfer});
      };
      Worker.prototype.postMessage = holding;
      window.missionfixRelease = () => {
        const held = kept.splice(0);
        for (const [target, message, transfer] of held) post.call(target, message, {transfer});
        return held.length;
      };
    });
    /**
     * Holds the page's answers from its `from`th on, counted anew, spoiled or not.
     * @param {number} from
     * @param {boolean} spoil
     */
    const hold = (from, spoil) => browser.evaluate((first, spoiled) => {
      window.missionfixAnswered = 0;
      window.missionfixSpoil = spoiled;
      window.missionfixHold = (n) => n >= first;
    }, from, spoil);
    const heldCount = () => browser.evaluate(() => window.missionfixHeld?.length ?? 0);
    const release = () => browser.evaluate(() => {
      window.missionfixHold = () => false;
      return window.missionfixRelease?.() ?? 0;
    });
    // A mission named beyond 1252 (so that Repair again is offered) with 6 MiB after its land:
    // the core is done after two of its reads, before the page has answered those asked ahead.
    const trailed = once(() => {
      const file = path.join(fs.mkdtempSync(path.join(work(), 'trailed-')), 'Карта.dat');
      const makeMission = path.join(path.dirname(path.resolve(native)), 'tools', 'make-mission');
      execFileSync(makeMission, ['--trailing', String(6 * 1024 * 1024), file]);
      return file;
    });

    /** @param {number} codePage */
    const repairAgainIn = async (codePage) => {
      await browser.evaluate((value) => {
        const choice = /** @type {HTMLSelectElement} */ (document.querySelector('.lost select'));
        choice.value = value;
      }, String(codePage));
      await browser.click('.lost button');
    };
    const firstRowsCodePage = () => browser.evaluate(() => document.querySelector('#missions li') instanceof HTMLElement ?
      /** @type {HTMLElement} */ (document.querySelector('#missions li')).dataset.codePage : undefined);

    it('leaves the answers of a run to that run, when Repair again comes before they do', async () => {
      // What the mission gives in code page 1251 with nothing held.
      await chooseCodePage(1251);
      await page.choose([trailed()]);
      await chooseCodePage(1252);
      const expected = await browser.download(downloadsOfRow(0), 0);
      assert.ok(expected && expected.bytes, 'the copy of the run with nothing held downloads');
      await page.clear();
      await hook();
      // The first run: all but its first two answers held, and spoiled.
      await hold(3, true);
      await page.chooseMissions([trailed()]);
      await page.rowsDone(1);
      assert.equal((await page.rowsShown())[0].line, 'OK!', 'the first run is repaired with reads still out');
      const late = await heldCount();
      assert.ok(late > 0, 'answers of the first run are held');
      // The second run, in 1251: its answers held too, not spoiled; then all go, the first run's
      // first, while the second reads.
      await hold(1, false);
      await repairAgainIn(1251);
      await browser.waitFor((n) => (window.missionfixHeld?.length ?? 0) > n, [late]);
      await release();
      await browser.waitFor(() => /** @type {HTMLElement | null} */ (document.querySelector('#missions li'))?.dataset.result !== undefined);
      assert.equal(await firstRowsCodePage(), '1251');
      const [again] = await page.rowsShown();
      assert.equal(again.line, 'OK!', `repaired again with ${late} late answers of the first run about`);
      const got = await browser.download(downloadsOfRow(0), 0);
      assert.ok(got && got.bytes && Buffer.compare(got.bytes, expected.bytes) === 0,
                'the copy is that of the run with nothing held, byte for byte: no answer of the ' +
                'first run was taken by the second');
    });

    it('asks before it is left while a mission is at work or waiting', async () => {
      await page.clear();
      await hook();
      await hold(1, false);
      await page.chooseMissions(missionPaths(['editor-head.dat', 'editor-head.dat']));
      await browser.waitFor(() => (window.missionfixHeld?.length ?? 0) > 0);
      assert.equal(await leavingAsks(), true, 'a mission at work and one waiting: a question');
      await release();
      await page.rowsDone(2);
      assert.deepEqual((await page.rowsShown()).map((r) => r.result), ['fail', 'fail']);
      assert.equal(await leavingAsks(), false, 'both failed: nothing to lose, no question');
    });

    // A mission that fails before the core has taken the pieces asked ahead of it: the page's
    // reads after its first MiB are slowed here, so that they end after the row shows its
    // result, which they must leave as it is.
    it('keeps a failed row\'s result when the reads asked ahead of it end later', async (t) => {
      const file = path.join(fs.mkdtempSync(path.join(work(), 'early-')), 'early.dat');
      const makeMission = path.join(path.dirname(path.resolve(native)), 'tools', 'make-mission');
      // A random mission that fails within its first MiB, with more after it.
      execFileSync(makeMission, ['--random', '946291228', file]);
      await page.clear();
      await browser.evaluate(() => {
        const stream = Blob.prototype.stream;
        window.missionfixTestLateReads = 0;
        window.missionfixTestReadEnded = false;
        window.missionfixTestStream = stream;
        // In pieces of 64 KiB, those after the first MiB 100 ms apart.
        Blob.prototype.stream = function () {
          const reader = stream.call(this).getReader();
          let read = 0;
          /** @type {Uint8Array | null} */
          let rest = null;
          return new ReadableStream({
            async pull(controller) {
              if (read >= 1048576) await new Promise((resolve) => setTimeout(resolve, 100));
              if (document.querySelector('#missions li[data-result]')) {
                window.missionfixTestLateReads = (window.missionfixTestLateReads ?? 0) + 1;
              }
              if (!rest || rest.length === 0) {
                const {value, done} = await reader.read();
                if (done) {
                  window.missionfixTestReadEnded = true;
                  controller.close();
                  return;
                }
                rest = value;
              }
              const piece = rest.subarray(0, 65536);
              rest = rest.subarray(piece.length);
              read += piece.length;
              controller.enqueue(piece);
            },
            cancel() {
              window.missionfixTestReadEnded = true;
            },
          });
        };
      });
      try {
        await page.chooseMissions([file]);
        await page.rowsDone(1);
        // Until the page has read the mission to its end or let it go, and shown its last read.
        await browser.waitFor(() => window.missionfixTestReadEnded);
        await sleep(200);
      } finally {
        await browser.evaluate(() => {
          if (window.missionfixTestStream) Blob.prototype.stream = window.missionfixTestStream;
        });
      }
      const late = await browser.evaluate(() => window.missionfixTestLateReads ?? 0);
      const [row] = await page.rowsShown();
      const bar = await browser.evaluate(() => /** @type {HTMLProgressElement} */ (document.querySelector('#missions progress')).hidden);
      if (row.result === 'fail' && late === 0) {
        t.skip(`${browser.name} read the mission whole before its row showed its result: no late read to show`);
        return;
      }
      assert.equal(row.line, 'FAIL:Stream read error', `the row's result, with ${late} reads ended after it`);
      assert.equal(bar, true, 'its bar hidden');
    });

    it('ends the run at Clear while its reads are out, and repairs the next', async () => {
      await page.clear();
      await hook();
      await hold(2, false);
      await page.chooseMissions(missionPaths(['editor-text-8mib.dat']));
      await browser.waitFor(() => (window.missionfixHeld?.length ?? 0) > 0);
      await browser.click('#clear');
      // To the worker Clear ended: nothing takes them.
      await release();
      const rows = await page.choose(missionPaths(['editor.dat']));
      assert.deepEqual(rows.map((r) => r.line), ['OK!'], 'the mission chosen after Clear is repaired');
      await compareRow(rows[0], 0);
    });

    // A folder taken while a mission's run waits in the core for the page's reads, in another
    // code page: the folder's names (the program's outputs of its files, passed by) wait for the
    // run, in their own code page, and the run keeps its own for its NAME chunk. Both are ended by
    // a look at what each row shows and what the copy holds.
    it('takes a folder while a mission is repaired, in another code page: each keeps its own', async () => {
      const folder = fs.mkdtempSync(path.join(work(), 'overlap-'));
      const large = path.join(folder, 'Большая.dat');
      fs.copyFileSync(missionPaths(['editor-text-8mib.dat'])[0], large);
      const maps = [path.join(folder, 'Карта'), path.join(folder, 'Карта._та')];
      fs.copyFileSync(missionPaths(['editor.dat'])[0], maps[0]);
      fs.writeFileSync(maps[1], 'what the program made of Карта in code page 1251');
      await page.clear();
      await chooseCodePage(1252);
      await hook();
      await hold(2, false);
      try {
        await page.chooseMissions([large]);
        await browser.waitFor(() => (window.missionfixHeld?.length ?? 0) > 0);
        await chooseCodePage(1251);
        await dropOnZone(maps, 'maps');
        await sleep(300);
        const waiting = await browser.evaluate(() => ({
          note: document.querySelector('#folders li')?.textContent ?? '',
          rows: document.querySelectorAll('#missions li').length,
        }));
        assert.deepEqual(waiting, {note: 'Reading the folder maps…', rows: 1},
                         'the folder waits for the run in the core');
      } finally {
        await release();
      }
      await page.rowsSettled(2);
      const rows = await page.rowsShown();
      const note = await browser.evaluate(() => document.querySelector('#folders li')?.textContent ?? '');
      await chooseCodePage(1252);
      assert.match(note, /^Folder maps: 1 mission; passed by: 1 file the program made of another\./,
                   'the folder\'s names are those of code page 1251');
      assert.deepEqual(rows.map((r) => [r.name, r.line, r.codePage]),
                       [['Большая.dat', 'OK!', '1252'], ['Карта', 'OK!', '1251']]);
      const copy = await browser.download(downloadsOfRow(0), 0);
      assert.ok(copy && copy.bytes, 'the large mission\'s copy downloads');
      const nameChunk = copy.bytes.subarray(28, 60);
      const end = nameChunk.indexOf(0);
      assert.equal(Buffer.from(nameChunk.subarray(0, end)).toString('latin1'), '???????',
                   'its NAME chunk is written in code page 1252, the run\'s own, where none of its letters is');
    });
  });
}
