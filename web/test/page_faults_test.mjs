// @ts-check
// Failures in the page's worker beyond the core's own: each becomes its mission's FAIL: line,
// and the missions after it still run. missionfix.html opened from file:// in Debian's headless
// Chromium, missions chosen through the file button; faults injected by changing the files on
// disk, or by replacing a function of the worker through the browser's debugging protocol.
//
//   MISSIONFIX_PAGE=build-web/missionfix.html MISSIONFIX_MAKE_MISSION=build/tools/make-mission \
//     node --test page_faults_test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {execFileSync} from 'node:child_process';
import {after, before, test} from 'node:test';
import {pathToFileURL} from 'node:url';
import {drivePage, executableOf, startChromium} from './browsers.mjs';
import {PageDriver} from './page_driver.mjs';

const pagePath = process.env.MISSIONFIX_PAGE ?? '';
const makeMission = process.env.MISSIONFIX_MAKE_MISSION ?? '';
const chromium = executableOf('chromium');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-faults-'));
// Set by the first hook, as the page's worker is by the page.
/** @type {import('puppeteer-core').Browser} */
let browser;
/** @type {import('puppeteer-core').Page} */
let page;
/** @type {PageDriver} */
let driver;
/** @type {import('puppeteer-core').WebWorker} */
let worker;
// The page's workers alive: the one at work, and for a moment after Clear the one it ended.
/** @type {Set<import('puppeteer-core').WebWorker>} */
const live = new Set();
/** @type {string[]} */
const consoleMessages = [];

/**
 * @param {string} name
 * @param {string[]} options  make-mission's
 */
function mission(name, ...options) {
  const file = path.join(work, name);
  execFileSync(makeMission, [...options, file]);
  return file;
}

before(async () => {
  assert.ok(pagePath && makeMission, 'MISSIONFIX_PAGE and MISSIONFIX_MAKE_MISSION name the page and make-mission');
  browser = await startChromium(fs.mkdtempSync(path.join(work, 'profile-')));
  console.log(`page ${pagePath} from file:// under ${await browser.version()} (${chromium})`);
  page = await browser.newPage();
  page.on('console', (message) => consoleMessages.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => consoleMessages.push(`error: ${error instanceof Error ? error.message : error}`));
  // The worker's console calls, and what the browser itself logs for it (a request its
  // content policy refuses, say), which the browser keeps until asked.
  page.on('workerdestroyed', (destroyed) => live.delete(destroyed));
  page.on('workercreated', (created) => {
    live.add(created);
    worker = created;
    worker.on('console', (message) => consoleMessages.push(`worker ${message.type()}: ${message.text()}`));
    worker.client.on('Log.entryAdded', ({entry}) =>
      consoleMessages.push(`worker ${entry.level}: ${entry.text.slice(0, 200)}`));
    worker.client.send('Log.enable').catch(() => {});
  });
  driver = new PageDriver(drivePage(page), {rowsTimeoutMs: 120000});
  await driver.open(pathToFileURL(path.resolve(pagePath)).href);
});

after(async () => {
  await browser?.close();
  fs.rmSync(work, {recursive: true, force: true});
});

// The page's Clear, which ends its worker and starts another: answers once the new worker is
// the one the test reaches and the page is ready.
async function clear() {
  if (await page.$eval('#session', (session) => /** @type {HTMLElement} */ (session).hidden)) return;
  const before = worker;
  await driver.clear();
  // The new worker's start answered: its script has run.
  await page.evaluate(() => window.missionfixTestHook?.page?.core.ready);
  while (worker === before || live.size !== 1 || !live.has(worker)) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

/**
 * Chooses the missions through the file button, on the page as it is; runs `meanwhile` once the
 * page has them; answers each row's result line.
 * @param {string[]} files
 * @param {() => Promise<void>} [meanwhile]
 */
async function choose(files, meanwhile = async () => {}) {
  await driver.chooseMissions(files);
  await meanwhile();
  await driver.rowsDone(files.length);
  return (await driver.rowsShown()).map((row) => row.line);
}

test('a mission deleted on disk once chosen fails as the program fails a read', async () => {
  await clear();
  // The large one first, so that the deleted one is still waiting when it goes.
  const large = mission('large.dat', '--turn-text', String(48 * 1024 * 1024));
  const gone = mission('gone.dat');
  const next = mission('next.dat');
  const lines = await choose([large, gone, next], async () => fs.rmSync(gone));
  assert.deepEqual(lines, ['OK!', 'FAIL:Stream read error', 'OK!']);
});

// Each fault is put into the worker for the next mission only, through the worker's test hook
// (web/page/test_hook.js): a fault beyond the core's own ends the worker, its mission's row ends
// in the program's words for what failed, explained as the page's own failure or the browser's,
// and the page starts another worker for the next mission; one the core meets is its own
// failure, and the same worker goes on.
const hook = 'const hook = self.missionfixTestHook.worker; const core = hook.core();';
const pageFailed = /^The page itself failed on this mission/;
const workerFaults = [
  {
    what: 'an output that cannot be made whole (a sink that fails to close)',
    inject: `${hook} const kept = hook.BlobSink.prototype.finish;
      hook.BlobSink.prototype.finish = async function () {
        hook.BlobSink.prototype.finish = kept;
        throw new Error('injected finish fault');
      };`,
    line: 'FAIL:Stream write error',
    explain: /^The browser did not give the page the memory/,
    newWorker: true,
  },
  {
    what: 'a wait for the mission\'s next piece that rejects',
    inject: `${hook} const kept = core.bridgeCalls.takeMissionPiece;
      core.bridgeCalls.takeMissionPiece = async () => { core.bridgeCalls.takeMissionPiece = kept; throw new Error('injected'); };`,
    line: 'FAIL:Stream read error',
    explain: /^The file ends before a whole mission/,
    newWorker: false,
  },
  {
    what: 'a write of an output that throws in the worker',
    inject: `${hook} const kept = core.bridgeCalls.writeOutput;
      core.bridgeCalls.writeOutput = () => { core.bridgeCalls.writeOutput = kept; throw new Error('injected'); };`,
    line: 'FAIL:Stream write error',
    explain: /^The browser did not give the page the memory/,
    newWorker: false,
  },
  {
    what: 'a result that cannot be posted to the page',
    inject: `const kept = self.postMessage;
      self.postMessage = function (message, transfer) {
        if (message.value && message.value.outputs) {
          self.postMessage = kept;
          throw new DOMException('injected post fault', 'DataCloneError');
        }
        return kept.call(self, message, transfer);
      };`,
    line: 'FAIL:Stream write error',
    explain: pageFailed,
    newWorker: true,
  },
  {
    what: 'an exception nobody catches, in the middle of a mission',
    inject: `${hook} const kept = core.bridgeCalls.askMissionPiece;
      core.bridgeCalls.askMissionPiece = function (...args) {
        core.bridgeCalls.askMissionPiece = kept;
        setTimeout(() => { throw new Error('injected uncaught fault'); });
        return kept.apply(this, args);
      };`,
    line: /^FAIL:Stream (read|write) error$/,
    explain: pageFailed,
    newWorker: true,
  },
  {
    what: 'a promise rejected with nobody waiting on it, in the middle of a mission',
    inject: `${hook} const kept = core.bridgeCalls.askMissionPiece;
      core.bridgeCalls.askMissionPiece = function (...args) {
        core.bridgeCalls.askMissionPiece = kept;
        Promise.reject(new Error('injected rejection'));
        return kept.apply(this, args);
      };`,
    line: /^FAIL:Stream (read|write) error$/,
    explain: pageFailed,
    newWorker: true,
  },
  {
    // What a call into the core while a run is suspended in it does (the page never makes one:
    // its calls wait for one another): the run traps as it resumes, where no promise of the
    // run's settles.
    what: 'a trap of the core\'s as it resumes',
    inject: `${hook} const kept = core.bridgeCalls.askMissionPiece;
      let asked = 0;
      core.bridgeCalls.askMissionPiece = function (...args) {
        if (++asked === 3) {
          core.bridgeCalls.askMissionPiece = kept;
          setTimeout(() => core.outputNames('entered while suspended.dat'));
        }
        return kept.apply(this, args);
      };`,
    mission: ['--turn-text', String(6 * 1024 * 1024)],
    line: /^FAIL:Stream (read|write) error$/,
    explain: pageFailed,
    newWorker: true,
  },
];

for (const fault of workerFaults) {
  test(`${fault.what}: its FAIL: line, and the next mission runs`, async () => {
    await clear();
    const faulty = worker;
    await worker.evaluate(`{ ${fault.inject} }`);
    await driver.chooseMissions([mission('faulty.dat', ...(fault.mission ?? [])), mission('after.dat')]);
    await driver.rowsDone(2);
    const [row, next] = await driver.rowsShown();
    if (fault.line instanceof RegExp) assert.match(row.line, fault.line);
    else assert.equal(row.line, fault.line);
    assert.match(row.explain ?? '', fault.explain);
    assert.equal(next.line, 'OK!');
    assert.equal(worker !== faulty, fault.newWorker,
                 fault.newWorker ? 'a new worker repaired the next mission' : 'the same worker went on');
  });
}

test('no console message in normal use', async () => {
  consoleMessages.length = 0;
  await driver.reload();
  const lines = await choose([mission('plain.dat'), mission('text.dat', '--turn-text', '3000000')]);
  await clear();
  assert.deepEqual(lines, ['OK!', 'OK!']);
  assert.deepEqual(consoleMessages, []);
});
