// @ts-check
// The page's end-to-end tests, on node's own test runner: missionfix.html in one browser engine
// (browsers.mjs), used as a user would (missions in through the file button or a drop,
// downloads out through the browser's downloads, what the page shows), and compared with the
// program.
//
//   node --test-reporter=tap page_test.mjs --engine chromium|firefox|webkit --from file|http
//        --page missionfix.html --native missionfix --work FOLDER --artifacts FOLDER
//        [--sample N] [--exe-names FILE] [--site FOLDER]
//
// --from http serves the page from 127.0.0.1 (serve_page.mjs), which records every request
// that reaches it. --sample N compares the fuzzing seeds and N of the other missions (spread
// over them) instead of every mission. --exe-names: what the shipped Windows program made of the
// names of name_cases.json under wine (scripts/compare-web-codepages.sh writes it), which the
// page's names are compared with too. A part alone: node --test-name-pattern='names in code
// pages' page_test.mjs ...; --only names stands for that (scripts/compare-web-codepages.sh
// runs that part so). --site: the page's site form (make_site.mjs), which site_test.mjs tests in
// a browser of its own, in the runs of Chromium and of the other engines from 127.0.0.1.
// FOLDER/missions/ holds the missions; FOLDER/native/NAME/ what the program wrote for NAME,
// run there as `missionfix NAME </dev/null` (scripts/test-web.sh makes both).
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {execFileSync, spawnSync} from 'node:child_process';
import {createRequire} from 'node:module';
import {after, afterEach, describe, it} from 'node:test';
import {fileURLToPath, pathToFileURL} from 'node:url';
import {parseArgs} from 'node:util';
import {launchBrowser} from './browsers.mjs';
import {PageDriver} from './page_driver.mjs';
import {resultLineOf} from './result_line.mjs';
import {tellRun} from './run_report.mjs';
import {servePage} from './serve_page.mjs';
import {describeSite} from './site_test.mjs';

const {values: options} = parseArgs({options: {
  'engine': {type: 'string', default: 'chromium'},
  'from': {type: 'string', default: 'file'},
  'page': {type: 'string'},
  'native': {type: 'string'},
  'work': {type: 'string'},
  'artifacts': {type: 'string'},
  'sample': {type: 'string'},
  'exe-names': {type: 'string'},
  'only': {type: 'string'},
  'site': {type: 'string'},
}});
// --only names: this file again, under the test runner's own choice of tests by name.
if (options.only !== undefined) {
  if (options.only !== 'names') throw new Error(`page_test.mjs: --only takes names, not ${options.only}`);
  const rest = process.argv.slice(2).filter((arg, i, all) => arg !== '--only' && all[i - 1] !== '--only' &&
                                                          arg !== '--only=names');
  const run = spawnSync(process.execPath, ['--test-reporter=tap', '--test-name-pattern=names in code pages',
                                           fileURLToPath(import.meta.url), ...rest], {stdio: 'inherit'});
  process.exit(run.status ?? 1);
}
/** @param {'page' | 'native' | 'work' | 'artifacts'} name */
function needed(name) {
  const value = options[name];
  if (!value) throw new Error(`page_test.mjs: --${name} is needed`);
  return value;
}
const [native, work, artifacts, pageFile] = [
  needed('native'), path.resolve(needed('work')), path.resolve(needed('artifacts')), path.resolve(needed('page'))];
const {engine, from} = options;
const missions = path.join(work, 'missions');
const nativeRuns = path.join(work, 'native');
/** @param {number} ms */
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The page from file://, or from a server of the test's own on 127.0.0.1. A WebKit from file://
// is given that server as its proxy: any http request or https tunnel it made would reach it.
const server = from === 'http' || engine === 'webkit' ? await servePage(pageFile) : null;
const pageUrl = server && from === 'http' ? server.url : pathToFileURL(pageFile).href;
// Every address of the page the tests open (another sink, another origin): the page's own.
const opened = new Set([pageUrl]);
const browser = await launchBrowser(engine, {
  viewport: {width: 1280, height: 900},
  proxy: server && engine === 'webkit' && from === 'file' ? server.proxy : undefined,
});
const started = Date.now();
console.log(`page ${needed('page')} (${fs.statSync(pageFile).size} bytes) from ${pageUrl}, under ` +
            `${browser.name} ${browser.version} (${browser.engine}, ${browser.executable}); ` +
            `compared with ${native}`);
// The same for the run's report (run_report.mjs), from which scripts/test-web.sh sums the runs up.
tellRun({engine: browser.engine, name: browser.name, version: browser.version,
         executable: browser.executable, from, url: pageUrl, native});
// Whether the proxy is used: an address of the test's own, asked for before the page opens.
const proxyCheck = 'http://proxy-check.missionfix.invalid/';
let proxyUsed = false;
if (server && engine === 'webkit' && from === 'file') {
  await browser.open(proxyCheck).catch(() => {});
  proxyUsed = server.requests.some((r) => r.url === proxyCheck);
}
// What the proxy check's page asked for (its icon, a moment later) is the test's own.
function requestsOfThePage() {
  return (server?.requests ?? []).filter((r) => !r.url.startsWith(proxyCheck));
}
// The page answers each mission in seconds: one that it has not answered in three minutes is
// taken as hung, and the later tests that choose missions fail at once (page_driver.mjs).
const page = new PageDriver(browser, {rowsTimeoutMs: 180000});
await page.open(pageUrl);
after(async () => {
  await browser.close();
  if (server) await server.close();
  console.log(`${browser.name} ${browser.version} from ${from}: screenshots in ${artifacts}; ` +
              `all tests took ${((Date.now() - started) / 1000).toFixed(1)} s`);
});

// The console messages and exceptions of the run, each told as soon as the test during which it
// came has ended, so that the check at the end of the run (which fails on any) can be traced.
let messagesTold = 0;
afterEach(async (t) => {
  const messages = await browser.messages();
  for (const message of messages.slice(messagesTold)) {
    console.log(`# during "${t.name}": ${message.kind}: ${message.text}`);
  }
  messagesTold = messages.length;
});

/**
 * Work that several tests share, done once, by the first test that needs it: a suite's hooks
 * would run even when --test-name-pattern leaves out all its tests.
 * @template T
 * @param {() => T} work
 * @returns {() => T}
 */
function once(work) {
  /** @type {T | null} */
  let done = null;
  return () => (done ??= work());
}

/**
 * A picture of the page for the artifacts folder: not a check, so a browser that gives none
 * is only named.
 * @param {string} name
 * @param {{whole?: boolean}} [options]  the whole page (by default) or what the window shows
 */
async function keepScreenshot(name, options) {
  try {
    await browser.screenshot(path.join(artifacts, name), options);
  } catch (error) {
    console.log(`no screenshot ${name} from ${browser.name}: ${error instanceof Error ? error.message : error}`);
  }
}

/**
 * The page at a phone's width, in the dark scheme where the engine can be made to show it:
 * `shoot` keeps its screenshots, under names that end with the suffix it is given; then nothing
 * may scroll sideways (skipped where the engine keeps its window wider). The window and the
 * scheme are set back after.
 * @param {import('node:test').TestContext} t
 * @param {(suffix: string) => Promise<void>} shoot
 */
async function atPhoneWidth(t, shoot) {
  await browser.setViewport({width: 360, height: 740, deviceScaleFactor: 2});
  if (browser.emulate) await browser.emulate({colorScheme: 'dark'});
  try {
    const overflow = await browser.evaluate(() => document.documentElement.scrollWidth - innerWidth);
    await shoot(`${browser.emulate ? '-dark' : ''}-${engine}-${from}`);
    const width = await browser.evaluate(() => innerWidth);
    if (width > 400) {
      t.skip(`${browser.name} keeps its window ${width} pixels wide`);
      return;
    }
    assert.ok(overflow <= 0, `nothing scrolls sideways at ${width} pixels (${overflow} px more)`);
  } finally {
    if (browser.emulate) await browser.emulate({colorScheme: 'light'});
    await browser.setViewport({width: 1280, height: 900});
  }
}

/**
 * A mission with a text chunk of `mebibytes` MiB at `file`, made by the tools beside the program;
 * false, with the test skipped, where there are none.
 * @param {import('node:test').TestContext} t
 * @param {string} file
 * @param {number} mebibytes
 */
function largeMission(t, file, mebibytes) {
  const makeMission = path.join(path.dirname(path.resolve(native)), 'tools', 'make-mission');
  if (!fs.existsSync(makeMission)) {
    t.skip(`no ${makeMission} to make a large mission with`);
    return false;
  }
  execFileSync(makeMission, ['--turn-text', String(mebibytes * 1024 * 1024), file]);
  return true;
}

/** @param {string[]} names  of missions of the work folder */
function missionPaths(names) {
  return names.map((name) => path.join(missions, name));
}

/** @param {number} codePage */
async function chooseCodePage(codePage) {
  await browser.evaluate((value) => {
    const select = /** @type {HTMLSelectElement} */ (document.getElementById('code-page'));
    select.value = value;
    select.dispatchEvent(new Event('change', {bubbles: true}));
  }, String(codePage));
}

/** @param {number} index */
const downloadsOfRow = (index) => `#missions > li:nth-child(${index + 1}) a.download`;

// Whether the page asks before it is left: its answer to a beforeunload event (the browser asks
// its user only for a page that cancels the event, and one the user has used).
const leavingAsks = () => browser.evaluate(() => {
  const leaving = new Event('beforeunload', {cancelable: true});
  dispatchEvent(leaving);
  return leaving.defaultPrevented;
});

/**
 * Files dropped on the drop zone: they reach the page through an input of the test's own, then
 * are dropped as a DataTransfer, with the events a drag gives. Given a folder's name, they are
 * dropped as the files of one folder of that name, through the entry a browser gives for a
 * folder dropped (webkitGetAsEntry), for engines whose driver drops nothing from the disk.
 * @param {string[]} paths
 * @param {string | null} [folder]
 */
async function dropOnZone(paths, folder = null) {
  await page.handOver(paths);
  await browser.evaluate((folderName) => {
    const helper = /** @type {HTMLInputElement} */ (document.getElementById('test-helper'));
    const files = Array.from(helper.files ?? []);
    helper.remove();
    const transfer = new DataTransfer();
    for (const file of folderName === null ? files : [new File([], folderName)]) transfer.items.add(file);
    const asEntry = Object.getOwnPropertyDescriptor(DataTransferItem.prototype, 'webkitGetAsEntry');
    if (folderName !== null) {
      const batches = [files.map((file) => ({name: file.name, isFile: true, isDirectory: false,
                                             file: (/** @type {(file: File) => void} */ give) => give(file)})), []];
      const entry = {name: folderName, isFile: false, isDirectory: true, createReader: () => ({
        readEntries: (/** @type {(entries: unknown[]) => void} */ give) => give(batches.shift() ?? []),
      })};
      Object.defineProperty(DataTransferItem.prototype, 'webkitGetAsEntry', {configurable: true, value: () => entry});
    }
    try {
      const zone = /** @type {HTMLElement} */ (document.getElementById('drop'));
      for (const type of ['dragenter', 'dragover', 'drop']) {
        zone.dispatchEvent(new DragEvent(type, {bubbles: true, cancelable: true, dataTransfer: transfer}));
      }
    } finally {
      if (folderName !== null && asEntry) Object.defineProperty(DataTransferItem.prototype, 'webkitGetAsEntry', asEntry);
      else if (folderName !== null) delete (/** @type {any} */ (DataTransferItem.prototype)).webkitGetAsEntry;
    }
  }, folder);
}

/**
 * A folded row's land shown by its button, as a user shows it (clicked, or with the key given),
 * and the row as shown then.
 * @param {number} index
 * @param {string} [key]
 */
async function unfold(index, key) {
  const button = `#missions > li:nth-child(${index + 1}) button.show-land`;
  if (key) await browser.press(button, key);
  else await browser.click(button);
  await browser.waitFor((n) => {
    const image = document.querySelector(`#missions > li:nth-child(${n + 1}) .land img`);
    return image instanceof HTMLImageElement && image.complete;
  }, [index], {timeout: 60000});
  return (await page.rowsShown())[index];
}

/**
 * A row against the program's run on the same mission, its downloads byte for byte (from the
 * run's browser, or another one's page).
 * @param {import('./page_driver.mjs').Row} row
 * @param {number} index
 * @param {import('./browsers.mjs').DrivenBrowser} [driven]
 */
async function compareRow(row, index, driven = browser) {
  const name = String(row.name);
  if (row.folded) {
    assert.equal(row.land, null, `${name}: a folded land has no picture on the page`);
    row = await unfold(index);
  }
  const run = path.join(nativeRuns, name);
  const expected = resultLineOf(fs.readFileSync(path.join(run, 'stdout.txt'), 'latin1'));
  assert.equal(row.line, expected, `${name}: the page's line is the program's`);
  if (expected !== 'OK!') {
    assert.ok(row.explain && row.explain.length > 20,
              `${name}: a plain sentence beside the FAIL: line (${row.explain})`);
    assert.deepEqual(row.links, [], `${name}: a failed mission offers no download`);
    assert.equal(row.land, null, `${name}: a failed mission shows no land`);
    return;
  }
  const outputs = fs.readdirSync(run).filter((f) => f !== name && !f.endsWith('.txt')).sort();
  assert.deepEqual([...row.links].sort(), outputs, `${name}: the downloads are the program's files`);
  assert.deepEqual(row.land, {width: 1920, height: 696, complete: true, ofPicture: true},
                   `${name}: the land is shown, 1920 x 696, from the row's own picture`);
  for (let link = 0; link < row.links.length; ++link) {
    /** @type {import('./browsers.mjs').Download | null} */
    const got = await driven.download(downloadsOfRow(index), link);
    assert.ok(got && got.bytes, `${name}: the download of ${row.links[link]} completes`);
    assert.equal(got.name, row.links[link], `${name}: the download is saved under its link's name`);
    const theirs = fs.readFileSync(path.join(run, row.links[link]));
    assert.ok(Buffer.compare(got.bytes, theirs) === 0,
              `${name}: download ${got.name} (${got.bytes.length} bytes) is byte for byte the ` +
              `program's (${theirs.length} bytes)`);
  }
}

// The missions compared: all, or the fuzzing seeds and N of the others spread over them.
function comparedMissions() {
  const all = fs.existsSync(missions) ? fs.readdirSync(missions).sort() : [];
  if (options.sample === undefined) return all;
  /** @param {string} name */
  const seed = (name) => !name.startsWith('random-') && !name.startsWith('corpus-');
  const others = all.filter((name) => !seed(name));
  const wanted = Math.min(Number(options.sample), others.length);
  const picked = new Set(Array.from({length: wanted},
                                    (_, i) => others[Math.floor(i * others.length / wanted)]));
  return all.filter((name) => seed(name) || picked.has(name));
}

describe(`${browser.name} ${browser.version}, the page from ${from === 'http' ? '127.0.0.1' : 'file://'}`, () => {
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

  // The NAME chunk and the repaired copy's name. Expected bytes, where name_cases.json gives
  // them, are those of the code-page tables of text/code_pages/ (Windows' own conversion); with
  // --exe-names, every case the Windows program ran under wine is compared with what it wrote
  // too.
  describe('names in code pages', () => {
    /**
     * A name of name_cases.json under a code page, and the NAME chunk's bytes (in hexadecimal)
     * and the copy's name the tables give for it, where they do.
     * @typedef {{codePage: number, name: string, nameChunk?: string, copy?: string}} NameCase
     * What the Windows program made of one under wine (scripts/compare-web-codepages.mjs).
     * @typedef {NameCase & {line: string}} ExeCase
     * @typedef {{program: string, under: string, cases: ExeCase[]}} ExeNames
     */
    /** @type {NameCase[]} */
    const nameCases = JSON.parse(
      fs.readFileSync(new URL('./name_cases.json', import.meta.url), 'utf8')).cases;
    /** @type {ExeNames | null} */
    const exeNames = options['exe-names'] ?
      JSON.parse(fs.readFileSync(options['exe-names'], 'utf8')) : null;
    /** @param {NameCase} one */
    const sameCase = (one) => (/** @type {NameCase} */ other) =>
      other.codePage === one.codePage && other.name === one.name;
    /** @param {NameCase} one */
    const exeOf = (one) => exeNames?.cases.find(sameCase(one));
    /** @param {NameCase} one */
    const titleOf = (one) => `code page ${one.codePage}: ${one.name}`;
    // What of each case of the Windows program's file the page was compared with: its line,
    // copy's name and NAME chunk, by the case's title, as each comparison passes.
    /** @type {Map<string, Set<string>>} */
    const comparedWithExe = new Map();
    const folder = once(() => fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-names-')));
    after(() => fs.rmSync(folder(), {recursive: true, force: true}));
    for (const one of nameCases) {
      const exe = exeOf(one);
      const title = titleOf(one);
      const skip = one.nameChunk === undefined && !exe &&
                   'nothing to compare with but the Windows program, whose names are not here';
      it(title, {skip}, async () => {
        const compared = new Set();
        if (exe) comparedWithExe.set(title, compared);
        const caseFolder = fs.mkdtempSync(path.join(folder(), 'case-'));
        const mission = path.join(caseFolder, one.name);
        fs.copyFileSync(path.join(missions, 'editor.dat'), mission);
        await chooseCodePage(one.codePage);
        const [row] = await page.choose([mission]);
        if (exe) {
          assert.equal(row.line, exe.line, `${title}: the line is the Windows program's`);
          compared.add('line');
        }
        assert.equal(row.line, 'OK!', `${title}: repaired`);
        if (one.copy !== undefined) assert.equal(row.links[0], one.copy, `${title}: the repaired copy's name`);
        if (exe) {
          assert.equal(row.links[0], exe.copy, `${title}: the repaired copy is named as the Windows program names it`);
          compared.add('copy');
        }
        const got = await browser.download(downloadsOfRow(0), 0);
        assert.ok(got && got.bytes, `${title}: the repaired copy downloads`);
        assert.equal(got.bytes.subarray(20, 24).toString('latin1'), 'NAME', `${title}: a NAME chunk`);
        const nameChunk = got.bytes.subarray(28, 60);
        const end = nameChunk.indexOf(0);
        const bytes = Buffer.from(nameChunk.subarray(0, end < 0 ? 32 : end)).toString('hex');
        if (one.nameChunk !== undefined) assert.equal(bytes, one.nameChunk, `${title}: the NAME chunk's bytes`);
        if (exe) {
          assert.equal(bytes, exe.nameChunk, `${title}: the NAME chunk holds the Windows program's bytes`);
          compared.add('nameChunk');
        }
      });
    }
    // After the cases: every name the Windows program wrote under wine was given to the page,
    // and its line, copy's name and NAME chunk compared with the program's.
    const noExe = !exeNames ? 'no --exe-names file (make test-windows writes ' +
                              'build-win32/web-codepages.json where wine runs it)' :
      exeNames.cases.length === 0 && `${options['exe-names']} holds no names: the Windows ` +
                                     'program ran under no code page\'s locale';
    it('are compared with the Windows program', {skip: noExe}, (t) => {
      assert.ok(exeNames, 'the names of --exe-names');
      t.diagnostic(`names compared with ${exeNames.program} under ${exeNames.under} ` +
                   `(${exeNames.cases.length} names, from ${options['exe-names']})`);
      const left = exeNames.cases.flatMap((exe) => {
        const title = titleOf(exe);
        if (!nameCases.some(sameCase(exe))) return [`${title}: not a case of name_cases.json, so never given to the page`];
        const compared = comparedWithExe.get(title);
        if (!compared) return [`${title}: not run`];
        const missing = ['line', 'copy', 'nameChunk'].filter((what) => !compared.has(what));
        return missing.length > 0 ? [`${title}: ${missing.join(', ')} not found the same as the program's`] : [];
      });
      assert.deepEqual(left, [], 'every name of the Windows program\'s file is compared with the page');
    });
    after(() => chooseCodePage(1252).catch(() => {}));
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

  // Without JavaScript nothing on the page can work: it says so in one line, at the top, and
  // shows no control. Chromium is given the page with JavaScript turned off, as a user's setting
  // turns it off; the other engines are given the page's text in a frame sandboxed without
  // scripts, where HTML has scripting disabled too.
  it('says in one line that it needs JavaScript, and shows no control, without it', async () => {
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
        const main = /** @type {HTMLElement} */ (shownDocument.querySelector('main'));
        return {controls, main: main.innerText.trim(), all: shownDocument.body.innerText};
      }, html);
      await keepScreenshot(`no-script-${engine}-${from}.png`);
      assert.deepEqual(shown.controls, [], 'no control is shown');
      assert.equal(shown.main, 'This page needs JavaScript, which runs only here, on this computer: turn it ' +
                               'on for this page to repair missions.', 'one line says what it needs');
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

  async function keyActivatesButton() {
    await browser.evaluate(() => {
      const control = document.createElement('button');
      control.type = 'button';
      control.id = 'test-control';
      control.textContent = 'control';
      control.addEventListener('click', () => (control.dataset.clicked = 'yes'));
      document.body.prepend(control);
    });
    await browser.press('#test-control', 'Enter');
    await sleep(200);
    return browser.evaluate(() => {
      const control = /** @type {HTMLElement} */ (document.getElementById('test-control'));
      control.remove();
      return control.dataset.clicked === 'yes';
    });
  }

  describe('the land on screen', () => {
    const shown = once(async () => {
      await page.choose(missionPaths(['editor.dat', 'editor-head.dat']));
      await browser.waitFor(() => {
        const image = /** @type {HTMLImageElement | null} */ (document.querySelector('.land img'));
        return image && image.complete && image.naturalWidth === 1920;
      });
      await keepScreenshot(`page-${engine}-${from}.png`);
    });
    it('is shown at 1920 pixels by the full-size button, pressed from the keyboard', async (t) => {
      await shown();
      // Whether this engine's driven key presses activate a button at all: one of the test's own.
      const activates = await keyActivatesButton();
      if (!activates) {
        t.skip(`${browser.name}'s driven Enter does not activate a button here (the test's own ` +
               'plain button is not clicked either)');
        return;
      }
      await browser.press('button.full-size', 'Enter');
      const full = await browser.evaluate(() =>
        /** @type {Element} */ (document.querySelector('.land img')).getBoundingClientRect().width);
      assert.equal(full, 1920, 'the picture\'s width on screen');
    });
    it('fits a phone\'s width, with nothing scrolling sideways', async (t) => {
      await shown();
      await browser.setViewport({width: 360, height: 740, deviceScaleFactor: 2});
      // The window as the tests after this one have it: their wide screenshots were at 360 pixels.
      t.after(() => browser.setViewport({width: 1280, height: 900}));
      const width = await browser.evaluate(() => innerWidth);
      if (width > 400) {
        t.skip(`${browser.name} keeps its window ${width} pixels wide`);
        return;
      }
      if (await browser.evaluate(() => document.querySelector('.land')?.classList.contains('full'))) {
        await browser.press('button.full-size', 'Enter');
      }
      const fitted = await browser.evaluate(() =>
        /** @type {Element} */ (document.querySelector('.land img')).getBoundingClientRect().width);
      const overflow = await browser.evaluate(() => document.documentElement.scrollWidth - innerWidth);
      await keepScreenshot(`page-phone-${engine}-${from}.png`);
      assert.ok(fitted <= width, `the land fits the ${width} pixels (${fitted} px)`);
      assert.ok(overflow <= 0, `nothing scrolls sideways (${overflow} px more)`);
    });
  });

  describe('a session of many missions', () => {
    const folder = once(() => fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-session-')));
    after(() => fs.rmSync(folder(), {recursive: true, force: true}));
    /**
     * The sample mission under another name, in a folder of its own.
     * @param {string} name
     */
    const named = (name) => {
      const file = path.join(fs.mkdtempSync(path.join(folder(), 'named-')), name);
      fs.copyFileSync(path.join(missions, 'editor.dat'), file);
      return file;
    };
    const status = () => browser.evaluate(() => document.getElementById('status')?.textContent);

    // The longest name a common file system takes: 255 UTF-16 units or 255 bytes of UTF-8. The
    // repaired copy's name is the mission's and four more ("._at"), the picture's too (".bmp").
    // The sentence beside a failure says which limit the name passed.
    const nameCases = [
      {what: '247 letters and .dat', base: 'a'.repeat(247), ok: true},
      {what: '248 letters and .dat: 256 units for the copy', base: 'b'.repeat(248), ok: false,
       limit: 'its repaired copy would have a name of 256 characters, more than the 255 a file system takes'},
      {what: '123 Cyrillic letters and .dat: 254 bytes for the copy', base: 'Ж'.repeat(123), ok: true},
      {what: '124 Cyrillic letters and .dat: 256 bytes for the copy', base: 'Ф'.repeat(124), ok: false,
       limit: 'its repaired copy would have a name of 256 bytes of UTF-8 (132 characters), more than ' +
              'the 255 bytes Linux and macOS take'},
    ];
    it('fails an output name longer than file systems take as the Windows program does', async () => {
      const rows = await page.choose(nameCases.map((c) => named(c.base + '.dat')));
      nameCases.forEach((c, i) => {
        const row = rows[i];
        if (c.ok) {
          assert.equal(row.line, 'OK!', `${c.what}: repaired`);
          assert.equal(row.links[0], `${c.base}.dat._at`, `${c.what}: the repaired copy's name`);
          return;
        }
        assert.equal(row.line, `FAIL:Cannot create file "${c.base}.dat._at". ` +
                               'The filename or extension is too long', `${c.what}: the line`);
        assert.deepEqual(row.links, [], `${c.what}: no download the browser would drop`);
        assert.equal(row.explain, `The mission's name is too long: ${c.limit}. Rename the mission ` +
                                  'shorter and choose it again.', `${c.what}: what it means, and which limit`);
      });
    });

    it('names each row\'s code page, and repairs a name that lost characters in a page that holds it', async () => {
      await chooseCodePage(1252);
      // No extension: the copy's name ends in the name's own last characters, as the page counts them.
      const [lost, plain] = await page.choose([named('Карта'), path.join(missions, 'editor.dat')]);
      assert.equal(lost.line, 'OK!');
      assert.equal(lost.links[0], 'Карта._та', 'the copy named in the page chosen, which lacks the name');
      assert.deepEqual([lost.codePage, plain.codePage], ['1252', '1252'], 'each row keeps its page');
      const told = await browser.evaluate(() => Array.from(document.querySelectorAll('#missions li'), (row) => ({
        page: row.querySelector('.code-page')?.textContent ?? '(none)',
        lost: row.querySelector('.lost')?.textContent ?? null,
        offered: /** @type {HTMLSelectElement | null} */ (row.querySelector('.lost select'))?.value ?? null,
      })));
      assert.match(told[0].page, /Western \(1252\)/, 'the row names its code page');
      assert.match(told[0].lost ?? '(none)', /lacks: the NAME chunk holds "\?"/, 'the row says the name lost characters');
      assert.match(told[0].lost ?? '(none)', /Cyrillic \(1251\)/, 'and names a page that holds it');
      assert.equal(told[0].offered, '1251', 'the repair again is offered in that page');
      assert.equal(told[1].lost, null, 'a name the page holds is not said to lose anything');
      // Named as it reads first, then for its mission: a user who says what they see finds it.
      assert.equal(await browser.evaluate(() => document.querySelector('.lost button')?.textContent),
                   'Repair again', 'the button\'s words');
      assert.ok(await browser.accessibleAs('.lost button', 0, {role: 'button', name: 'Repair again: Карта'}),
                'the repair again is a button named by its words, then for its mission');
      await browser.click('.lost button');
      await browser.waitFor(() =>
        /** @type {HTMLElement | null} */ (document.querySelector('#missions li'))?.dataset.result === 'ok');
      const [again] = await page.rowsShown();
      assert.equal(again.codePage, '1251', 'repaired again in the page offered');
      assert.equal(again.links[0], 'Карта._та', 'the copy named in that page');
      assert.equal(await browser.evaluate(() => document.querySelector('#missions .lost')), null,
                   'nothing lost this time');
      const got = await browser.download(downloadsOfRow(0), 0);
      assert.ok(got && got.bytes, 'the repaired copy downloads');
      assert.equal(got.bytes.subarray(28, 34).toString('hex'), 'cae0f0f2e000',
                   'the NAME chunk holds Карта in code page 1251');
    });

    // A browser on macOS gives names as its file systems keep them, decomposed (é as e and
    // U+0301): the NAME chunk is made of the name composed, whose characters the code pages hold;
    // the outputs keep the name as given.
    const decomposed = [
      {what: 'école, decomposed, in Western (1252)', name: 'e\u0301cole.dat', nameChunk: 'e9636f6c65', holding: null},
      {what: 'Łódź, decomposed, in Western (1252), which lacks Ł and ź', name: 'Ło\u0301dz\u0301.dat',
       nameChunk: '3ff3643f', holding: '1250'},
    ];
    it('composes a decomposed name before it writes it in a code page', async () => {
      await chooseCodePage(1252);
      const rows = await page.choose(decomposed.map((c) => named(c.name)));
      const told = await browser.evaluate(() => Array.from(document.querySelectorAll('#missions li'), (row) => ({
        lost: row.querySelector('.lost')?.textContent ?? null,
        offered: /** @type {HTMLSelectElement | null} */ (row.querySelector('.lost select'))?.value ?? null,
      })));
      for (const [i, c] of decomposed.entries()) {
        assert.equal(rows[i].line, 'OK!', `${c.what}: repaired`);
        assert.equal(rows[i].links[0], `${c.name}._at`, `${c.what}: the copy named as the file is, as given`);
        const got = await browser.download(downloadsOfRow(i), 0);
        assert.ok(got && got.bytes, `${c.what}: the repaired copy downloads`);
        const chunk = got.bytes.subarray(28, 60);
        assert.equal(Buffer.from(chunk.subarray(0, chunk.indexOf(0))).toString('hex'), c.nameChunk,
                     `${c.what}: the NAME chunk holds the name composed`);
        if (c.holding === null) {
          assert.equal(told[i].lost, null, `${c.what}: the row says nothing was lost`);
        } else {
          assert.match(told[i].lost ?? '(none)', /Code pages that hold the whole name: Central European \(1250\)/,
                       `${c.what}: the pages that hold the name composed`);
          assert.equal(told[i].offered, c.holding, `${c.what}: the repair again offered in one`);
        }
      }
    });

    it('counts the whole session in its status and names what failed', async () => {
      await page.choose(missionPaths(['editor.dat', 'editor-head.dat']));
      assert.equal(await status(), 'Done: 2 missions: 1 repaired, 1 failed. Not repaired: editor-head.dat.');
      await page.chooseMissions(missionPaths(['fixed.dat', 'fixed-head.dat']));
      await page.rowsSettled(4);
      assert.equal(await status(), 'Done: 4 missions: 2 repaired, 2 failed. Not repaired: editor-head.dat, fixed-head.dat.');
    });

    // The status is told to screen readers at most every few seconds; what it shows moves with
    // the bar, and so does the row's line: the bar and the words show one figure. The row at work
    // says so, the rows behind it wait.
    it('shows the progress of a large mission on its row and in the status as its bar does, and tells it at most every few seconds', async (t) => {
      const large = path.join(fs.mkdtempSync(path.join(folder(), 'large-')), 'large.dat');
      if (!largeMission(t, large, 128)) return;
      await page.clear();
      await browser.evaluate(() => {
        /** @type {[number, string | null][]} */
        const heard = [];
        /** @type {NonNullable<Window['missionfixTestMoved']>} */
        const moved = [];
        window.missionfixTestHeard = heard;
        window.missionfixTestMoved = moved;
        const status = /** @type {HTMLElement} */ (document.getElementById('status'));
        // What a screen reader is told: the live region less what is hidden from it.
        const told = () => {
          const copy = /** @type {HTMLElement} */ (status.cloneNode(true));
          for (const hidden of copy.querySelectorAll('[aria-hidden="true"]')) hidden.remove();
          return copy.textContent;
        };
        // What the eye sees: the text of the elements shown at a size one can read.
        const seen = () => {
          const walker = document.createTreeWalker(status, NodeFilter.SHOW_TEXT);
          let text = '';
          for (let node; (node = walker.nextNode());) {
            const box = /** @type {Element} */ (node.parentElement).getBoundingClientRect();
            if (box.width > 2 && box.height > 2) text += node.textContent;
          }
          return text;
        };
        new MutationObserver(() => {
          const now = told();
          if (heard.at(-1)?.[1] !== now) heard.push([performance.now(), now]);
        }).observe(status, {childList: true, characterData: true, subtree: true});
        new MutationObserver(() => {
          const rows = Array.from(/** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('#missions li')));
          const at = rows.findIndex((row) => row.querySelector('progress:not([hidden])'));
          if (at < 0) return;
          const bar = /** @type {HTMLProgressElement} */ (rows[at].querySelector('progress'));
          moved.push({row: at, name: rows[at].dataset.name ?? '', value: bar.value, max: bar.max, status: seen(),
                      lines: rows.map((row) => row.querySelector('.line')?.textContent ?? '')});
        }).observe(/** @type {HTMLElement} */ (document.getElementById('missions')),
                   {attributes: true, subtree: true, attributeFilter: ['value']});
      });
      await page.chooseMissions([large, ...missionPaths(['editor.dat', 'fixed.dat'])]);
      await page.rowsDone(3);
      fs.rmSync(large);
      const heard = await browser.evaluate(() => window.missionfixTestHeard ?? []);
      const moved = await browser.evaluate(() => window.missionfixTestMoved ?? []);
      const progress = heard.filter(([, text]) => / read\.$/.test(text ?? ''));
      t.diagnostic(`status said ${heard.length} things, ${progress.length} of them progress; ` +
                   `the bar moved ${moved.length} times`);
      for (let i = 1; i < progress.length; ++i) {
        const apart = progress[i][0] - progress[i - 1][0];
        assert.ok(apart >= 3000, `progress said ${apart.toFixed(0)} ms after the last: "${progress[i][1]}"`);
      }
      assert.ok(moved.length > progress.length, 'the bar moves more often than the status speaks');
      /** @param {number} bytes */
      const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;
      assert.ok(moved.some((m) => m.row === 0), 'the large mission\'s bar moved');
      for (const {row, name, value, max, status, lines} of moved) {
        const figure = `${mib(value)} of ${mib(max)} read`;
        assert.deepEqual(lines.slice(row), [`working: ${figure}`, ...lines.slice(row + 1).map(() => 'waiting')],
                         `${name}: the row at work says so with the bar's figure, the rows behind it wait`);
        assert.equal(status, `Repairing ${name}: ${figure}.`, `${name}: the status shows the bar's figure`);
      }
      assert.match(heard.at(-1)?.[1] ?? '(nothing)', /^Done: 3 missions\.$/, 'the last word is the session\'s end');
    });

    it('gives screen readers a control named for each mission and a named land box', async () => {
      await page.choose(missionPaths(['editor.dat', 'fixed.dat']));
      for (const [index, name] of /** @type {[number, string][]} */ ([[0, 'editor.dat'], [1, 'fixed.dat']])) {
        assert.ok(await browser.accessibleAs('button.full-size', index, {role: 'button', name: `Full size: land of ${name}`}),
                  `the full-size button of ${name} is named for it`);
        assert.ok(await browser.accessibleAs('.land', index, {role: 'region', name: `Land of ${name}`}),
                  `the land box of ${name} is a region named for it`);
      }
      assert.ok(await browser.accessibleAs('#status', 0, {role: 'status', name: ''}), 'the status is a status');
      assert.ok(await browser.accessibleAs('#download-all', 0, {role: 'button', name: 'Download all as zip'}));
      assert.ok(await browser.accessibleAs('#clear', 0, {role: 'button', name: 'Clear the list'}));
      // One state convention: the name stays, the pressed state changes.
      await browser.click('button.full-size', 0);
      assert.ok(await browser.accessibleAs('button.full-size', 0, {role: 'button', name: 'Full size: land of editor.dat'}),
                'the name stays when pressed');
      assert.deepEqual(await browser.evaluate(() => Array.from(document.querySelectorAll('button.full-size'),
        (b) => b.getAttribute('aria-pressed'))), ['true', 'false'], 'only the pressed one says so');
      await browser.click('button.full-size', 0);
    });

    // axe-core (test-only, web/test/package-lock.json) put into the page through the driver, as a
    // script of the page's own (its policy takes inline scripts): every rule it has, those it
    // marks experimental too (label-content-name-mismatch, WCAG 2.5.3, is one), but the
    // deprecated and those of WCAG's level AAA, which W3C does not ask of a whole page; on the
    // page idle and on a row of every kind, in the dark scheme too where the engine is given it.
    const axeSource = once(() => fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8'));
    /**
     * @param {import('node:test').TestContext} t
     * @param {string} what
     */
    const axeFindsNothing = async (t, what) => {
      await browser.evaluate((source) => {
        if (window.axe) return;
        const script = document.createElement('script');
        script.textContent = source;
        document.head.append(script);
      }, axeSource());
      const found = await browser.evaluate(async () => {
        const axe = /** @type {NonNullable<Window['axe']>} */ (window.axe);
        const rules = axe.getRules().filter((rule) => !rule.tags.includes('deprecated') && !rule.tags.includes('wcag2aaa'))
          .map((rule) => rule.ruleId);
        const result = await axe.run(document, {
          runOnly: {type: 'rule', values: rules}, resultTypes: ['violations'],
        });
        return {
          version: axe.version, rules,
          violations: result.violations.map((v) => `${v.id} (${v.impact}): ${v.help}: ` +
            v.nodes.map((node) => `${node.target.join(' ')}: ${node.failureSummary}`).join('; ')),
          incomplete: result.incomplete.map((r) => r.id),
          inapplicable: result.inapplicable.map((r) => r.id),
        };
      });
      t.diagnostic(`axe-core ${found.version} on ${what}: ${found.rules.length} rules run (${found.rules.join(' ')}); ` +
                   `left for a person to check: ${found.incomplete.join(' ') || 'none'}; ` +
                   `with nothing to check here: ${found.inapplicable.join(' ')}`);
      assert.deepEqual(found.violations, [], `axe-core finds no violation on ${what}`);
    };

    it('passes axe-core on the page idle', async (t) => {
      await page.clear();
      await axeFindsNothing(t, 'the page idle');
    });

    it('passes axe-core on a row of every kind: repaired, failed, a name lost, refused, a folder\'s', async (t) => {
      await chooseCodePage(1252);
      const refused = path.join(fs.mkdtempSync(path.join(folder(), 'refused-')), 'large.dat');
      fs.closeSync(fs.openSync(refused, 'w'));
      fs.truncateSync(refused, 512 * 1048576 + 1);
      const rows = await page.choose([...missionPaths(['editor.dat', 'editor-head.dat']), named('Карта'), refused]);
      fs.rmSync(refused);
      // A folder, its line and its mission's row: dropped from the disk where the driver can
      // (where nobody answers whether the page may write there: no), else dropped as the browser
      // gives a folder's entry.
      const dropped = fs.mkdtempSync(path.join(folder(), 'Missions folder-'));
      fs.copyFileSync(path.join(missions, 'editor.dat'), path.join(dropped, 'inside.dat'));
      if (browser.dropFiles) {
        await browser.evaluate(() => {
          // @ts-ignore: the permission calls of folder handles are missing from TypeScript's types.
          if (typeof FileSystemHandle !== 'undefined') FileSystemHandle.prototype.requestPermission = async () => 'denied';
        });
        await browser.dropFiles('#drop', [dropped]);
      } else {
        await dropOnZone([path.join(dropped, 'inside.dat')], path.basename(dropped));
      }
      await page.rowsSettled(rows.length + 1);
      const shown = await page.rowsShown();
      assert.deepEqual(shown.map((row) => row.result), ['ok', 'fail', 'ok', 'refused', 'ok'], 'a row of every kind');
      assert.equal(shown[4].name, 'inside.dat', 'the folder\'s mission');
      assert.match(await browser.evaluate(() => document.querySelector('#folders li')?.textContent ?? '(none)'),
                   /^Folder Missions folder-\S+: 1 mission\. /, 'the folder\'s line');
      assert.ok(await browser.evaluate(() => document.querySelector('.lost button') !== null), 'a name lost, with its Repair again');
      await keepScreenshot(`rows-${engine}-${from}.png`);
      await axeFindsNothing(t, 'a row of every kind');
      if (browser.emulate) {
        await browser.emulate({colorScheme: 'dark'});
        try {
          await axeFindsNothing(t, 'a row of every kind, in the dark scheme');
        } finally {
          await browser.emulate({colorScheme: 'light'});
        }
      }
    });

    it('rings the land box as it rings every control, when the keyboard reaches it', async (t) => {
      await page.choose(missionPaths(['editor.dat']));
      // From the row's last download, the next stop is the land box.
      await browser.evaluate(() => /** @type {HTMLElement} */ (
        document.querySelectorAll('#missions li')[0].querySelectorAll('a.download')[1]).focus());
      await browser.press('#missions li:first-child a.download:last-of-type', 'Tab');
      const focused = await browser.evaluate(() => {
        const active = /** @type {Element} */ (document.activeElement);
        const style = getComputedStyle(active);
        return {land: active.classList.contains('land'), keyboard: active.matches(':focus-visible'),
                ring: `${style.outlineWidth} ${style.outlineStyle}`};
      });
      if (!focused.land || !focused.keyboard) {
        t.skip(`${browser.name}'s driven Tab did not ${focused.land ? 'count as the keyboard\'s' : 'move the'} ` +
               'focus to the land box');
        return;
      }
      assert.equal(focused.ring, '3px solid', 'the land box shows the page\'s 3 px ring');
    });

    /**
     * `work` on the page as a touch screen gives it, in a window of that size if given, where the
     * engine is driven as one; the test is skipped elsewhere.
     * @param {import('node:test').TestContext} t
     * @param {() => Promise<void>} work
     * @param {import('./browsers.mjs').Viewport} [viewport]
     */
    const onTouchScreen = async (t, work, viewport) => {
      const {emulate} = browser;
      if (!emulate) {
        t.skip(`${browser.name} is not driven as a touch screen here`);
        return;
      }
      await page.clear();
      if (viewport) await browser.setViewport(viewport);
      // A change of touch screen opens the page anew.
      /** @param {boolean} touch */
      const emulated = async (touch) => {
        await emulate({touch});
        await page.ready();
      };
      await emulated(true);
      try {
        await work();
      } finally {
        await emulated(false);
        if (viewport) await browser.setViewport({width: 1280, height: 900});
      }
    };

    it('tells a touch screen to choose missions, not drop them', async (t) => {
      await onTouchScreen(t, async () => {
        const shown = await browser.evaluate(() => ({
          drop: document.querySelector('.pointer-fine')?.checkVisibility(),
          choose: document.querySelector('.pointer-coarse')?.checkVisibility(),
          status: document.getElementById('status')?.textContent,
        }));
        assert.deepEqual(shown, {drop: false, choose: true, status: 'Ready. Choose missions.'});
      });
    });

    // A finger's target is 44 CSS pixels at least (WCAG 2.5.5): the file button, the selects,
    // every button and download link, at a phone's width.
    it('gives a finger targets of 44 pixels at least on a touch screen', async (t) => {
      await onTouchScreen(t, async () => {
        await chooseCodePage(1252);
        await page.chooseMissions([named('Карта'), path.join(missions, 'editor-head.dat')]);
        await page.rowsSettled(2);
        const targets = await browser.evaluate(() => Array.from(
          document.querySelectorAll('label.button, button, select, #missions a.download'), (target) => {
            const box = target.getBoundingClientRect();
            return {kind: target.matches('a') ? 'link' : target.tagName.toLowerCase(),
                    what: (target.textContent ?? '').trim().slice(0, 30) || target.id,
                    shown: target.getClientRects().length > 0,
                    width: box.width, height: box.height};
          }).filter((target) => target.shown));
        const overflow = await browser.evaluate(() => document.documentElement.scrollWidth - innerWidth);
        await keepScreenshot(`touch-phone-${engine}-${from}.png`);
        assert.deepEqual([...new Set(targets.map((target) => target.kind))].sort(),
                         ['button', 'label', 'link', 'select'], 'every kind of target is on the page');
        assert.deepEqual(targets.filter((target) => target.width < 44 || target.height < 44), [],
                         'no target smaller than 44 x 44 pixels');
        assert.ok(overflow <= 0, `nothing scrolls sideways (${overflow} px more)`);
      }, {width: 360, height: 740, deviceScaleFactor: 2});
    });

    it('saves the whole session as one zip that unzip and Python read back', async (t) => {
      const names = ['editor.dat', 'editor-head.dat', 'fixed.dat'];
      const paths = [...missionPaths(names), named('editor.dat')];
      const rows = await page.choose(paths);
      assert.deepEqual(rows.map((r) => r.result), ['ok', 'fail', 'ok', 'ok']);
      const got = await browser.download('#download-all');
      assert.ok(got && got.bytes, 'the zip downloads');
      assert.match(got.name, /^missionfix-\d{4}-\d\d-\d\d-\d{4}\.zip$/, 'named for the session');
      // The page is told nothing of the save itself: what it knows is said, and it ends there.
      const said = `Zip made and given to your browser to save: ${got.name}, 6 files, ` +
                   `${(got.bytes.length / 1048576).toFixed(1)} MiB.`;
      assert.equal(await status(), said, 'the status says the zip is made and handed over');
      const zip = path.join(folder(), got.name);
      fs.writeFileSync(zip, got.bytes);
      const tested = spawnSync('unzip', ['-t', zip], {encoding: 'utf8'});
      if (tested.error) {
        t.skip(`no unzip here (${tested.error.message})`);
        return;
      }
      assert.equal(tested.status, 0, `unzip -t: ${tested.stdout}${tested.stderr}`);
      const listed = spawnSync('python3', ['-c', `
import hashlib, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    print(json.dumps([[i.filename, hashlib.sha256(z.read(i)).hexdigest()] for i in z.infolist()]))
`, zip], {encoding: 'utf8'});
      assert.equal(listed.status, 0, `Python's zipfile: ${listed.stderr}`);
      /** @type {[string, string][]} */
      const entries = JSON.parse(listed.stdout);
      /** @param {string} file */
      const digest = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
      /** @type {string[]} */
      const expected = [];
      for (const name of ['editor.dat', 'fixed.dat', 'editor.dat']) {
        for (const output of [`${name}._at`, `${name}.bmp`]) expected.push(digest(path.join(nativeRuns, name, output)));
      }
      assert.deepEqual(entries.map(([, hash]) => hash), expected,
                       'every repaired copy and picture, in the rows\' order, byte for byte the program\'s');
      assert.deepEqual(entries.slice(0, 4).map(([name]) => name),
                       ['editor.dat._at', 'editor.dat.bmp', 'fixed.dat._at', 'fixed.dat.bmp']);
      assert.equal(new Set(entries.map(([name]) => name)).size, entries.length,
                   `a mission repaired twice is saved twice under names of its own (${entries.map(([n]) => n)})`);
    });

    // Names Windows refuses (a colon, a trailing full stop, characters it keeps for itself, a
    // device's name), which the browsers change in a single download: the zip's members are
    // named as the browser names each download, their bytes unchanged, the NAME chunk the
    // mission's name as it is.
    const windowsNames = [
      {mission: 'v1.2:hill', nameChunk: 'v1.2:hill', zipped: ['v1.2_hill._ll', 'v1.2_hill.bmp']},
      {mission: 'hill.', nameChunk: 'hill', zipped: ['hill.._l', 'hill..bmp']},
      {mission: 'a<b>c|d"e*f?.dat', nameChunk: 'a<b>c|d"e*f?', zipped: ['a_b_c_d_e_f_.dat._at', 'a_b_c_d_e_f_.dat.bmp']},
      // What Chromium does on Windows (an "_" before it); on other systems, browsers keep the name.
      {mission: 'nul.dat', nameChunk: 'nul', zipped: ['_nul.dat._at', '_nul.dat.bmp'], device: true},
      {mission: 'CON', nameChunk: 'CON', zipped: ['_CON._ON', '_CON.bmp'], device: true},
    ];
    it('names the zip\'s members as Windows can make them, as a browser names each download', async (t) => {
      const rows = await page.choose(windowsNames.map((c) => named(c.mission)));
      assert.deepEqual(rows.map((r) => r.line), windowsNames.map(() => 'OK!'));
      /** @type {{name: string, bytes: Buffer}[]} */
      const alone = [];
      for (let i = 0; i < rows.length; ++i) {
        for (const link of [0, 1]) {
          const got = await browser.download(downloadsOfRow(i), link);
          assert.ok(got && got.bytes, `${rows[i].name}: download ${link} completes`);
          alone.push({name: got.name, bytes: got.bytes});
        }
      }
      t.diagnostic(`${browser.name} saves the downloads as ${alone.map((a) => a.name).join(', ')}`);
      const got = await browser.download('#download-all');
      assert.ok(got && got.bytes, 'the zip downloads');
      const zip = path.join(folder(), `windows-${got.name}`);
      fs.writeFileSync(zip, got.bytes);
      const read = spawnSync('python3', ['-c', `
import hashlib, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    print(json.dumps([[i.filename, hashlib.sha256(z.read(i)).hexdigest(), z.read(i)[:64].hex()] for i in z.infolist()]))
`, zip], {encoding: 'utf8'});
      if (read.error) {
        t.skip(`no python3 here (${read.error.message})`);
        return;
      }
      assert.equal(read.status, 0, `Python's zipfile: ${read.stderr}`);
      /** @type {[string, string, string][]} */
      const members = JSON.parse(read.stdout);
      assert.deepEqual(members.map(([name]) => name), windowsNames.flatMap((c) => c.zipped),
                       'the members\' names: Windows\' refused characters as "_", no trailing full stop, ' +
                       'a device\'s name after "_"');
      /** @param {Buffer} bytes */
      const digest = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
      members.forEach(([name, hash], i) => {
        const {device} = windowsNames[Math.floor(i / 2)];
        assert.ok(alone[i].name === name || (device && `_${alone[i].name}` === name),
                  `${name}: named as ${browser.name} names the download (${alone[i].name})` +
                  (device ? ', or with the "_" it puts before a device\'s name on Windows' : ''));
        assert.equal(hash, digest(alone[i].bytes), `${name}: byte for byte the download's`);
      });
      windowsNames.forEach((c, i) => {
        const chunk = Buffer.from(members[2 * i][2], 'hex').subarray(28, 60);
        assert.equal(chunk.subarray(0, chunk.indexOf(0)).toString('latin1'), c.nameChunk,
                     `${c.mission}: the NAME chunk holds the mission's name as it is`);
      });
    });

    // What would be lost with the page: missions waiting or at work ("runs and their answers"
    // holds one at work), and repaired files saved neither alone nor in a zip. A page of
    // failures, or whose files were all saved, is left without a question.
    it('asks before it is left while it holds repaired files not saved, and only then', async () => {
      await page.clear();
      assert.equal(await leavingAsks(), false, 'an empty page is left without a question');
      await page.choose(missionPaths(['editor.dat', 'editor-head.dat', 'fixed.dat']));
      assert.equal(await leavingAsks(), true, 'a page with repaired files asks');
      await browser.download(downloadsOfRow(0), 0);
      await browser.download(downloadsOfRow(0), 1);
      assert.equal(await leavingAsks(), true, 'it asks while one row\'s files are not saved');
      await browser.download(downloadsOfRow(2), 0);
      await browser.download(downloadsOfRow(2), 1);
      assert.equal(await leavingAsks(), false, 'every file saved alone: no question');
      await page.choose(missionPaths(['editor.dat', 'fixed.dat']));
      await browser.download('#download-all');
      assert.equal(await leavingAsks(), false, 'every file saved in a zip: no question');
      await page.chooseMissions(missionPaths(['editor.dat']));
      await page.rowsSettled(3);
      assert.equal(await leavingAsks(), true, 'a row repaired after the zip: a question');
      await page.choose(missionPaths(['editor-head.dat']));
      assert.equal(await leavingAsks(), false, 'a page of failures alone: no question');
      await page.clear();
      assert.equal(await leavingAsks(), false, 'after Clear: no question');
    });

    it('has the browser ask before a page with repaired files is left', async (t) => {
      if (!browser.leaveAsks) {
        t.skip(`${browser.name} here leaves a page without its question: the page's own answer is checked above`);
        return;
      }
      await page.choose(missionPaths(['editor.dat']));
      // A browser asks only for a page its user has used.
      await browser.click('button.full-size');
      assert.equal(await browser.leaveAsks(), true, 'the browser asks before the page is left');
      assert.equal((await page.rowsShown()).length, 1, 'staying keeps the row');
      await browser.click('button.full-size');
      await page.clear();
      assert.equal(await browser.leaveAsks(), false, 'a cleared page is left without a question');
      await page.ready();
    });

    it('revokes every address at Clear and empties the list', async () => {
      await page.clear();
      // The addresses the page makes and revokes from here on (an image loaded again from a
      // revoked address may still come from the engine's image cache, so that is no proof).
      await browser.evaluate(() => {
        /** @type {Set<string>} */
        const made = new Set();
        window.missionfixTestAddresses = made;
        const create = URL.createObjectURL;
        const revoke = URL.revokeObjectURL;
        URL.createObjectURL = (blob) => {
          const url = create(blob);
          made.add(url);
          return url;
        };
        URL.revokeObjectURL = (url) => {
          made.delete(url);
          revoke(url);
        };
      });
      await page.chooseMissions(missionPaths(['editor.dat', 'fixed.dat', 'editor-head.dat']));
      await page.rowsSettled(3);
      const shown = await browser.evaluate(() => Array.from(document.querySelectorAll('#missions a.download, #missions img'),
        (e) => e instanceof HTMLAnchorElement ? e.href : e instanceof HTMLImageElement ? e.src : '')
        .filter((url) => /** @type {Set<string>} */ (window.missionfixTestAddresses).has(url)).length);
      assert.equal(shown, 6, 'the two downloads and the picture of the two repaired missions are addresses the page made');
      await browser.click('#clear');
      const left = await browser.evaluate(() => ({
        rows: document.querySelectorAll('#missions li').length,
        session: document.getElementById('session')?.hidden,
        status: document.getElementById('status')?.textContent,
      }));
      assert.deepEqual(left, {rows: 0, session: true, status: 'Ready. Choose or drop missions.'});
      assert.deepEqual(await browser.evaluate(() => Array.from(/** @type {Set<string>} */ (window.missionfixTestAddresses))), [],
                       'every address the page made for the rows is revoked');
    });

    it('lets go of the missions at work or waiting at Clear, and repairs the next', async (t) => {
      const large = path.join(fs.mkdtempSync(path.join(folder(), 'large-')), 'large.dat');
      if (!largeMission(t, large, 64)) return;
      await page.clear();
      await page.chooseMissions([large, ...missionPaths(['fixed.dat', 'editor.dat'])]);
      await browser.waitFor(() => document.querySelector('#missions progress:not([hidden])') !== null,
                            [], {timeout: 60000});
      await browser.click('#clear');
      fs.rmSync(large);
      const rows = await page.choose(missionPaths(['editor.dat']));
      assert.deepEqual(rows.map((r) => r.line), ['OK!'], 'the mission chosen after Clear is repaired');
      await sleep(1000);
      assert.equal(await status(), 'Done: 1 mission.', 'the session is only what came after Clear');
      assert.equal(await browser.evaluate(() => document.querySelectorAll('#missions li').length), 1,
                   'no row of the cleared missions comes back');
    });

    it('gives back the memory of 60 missions at Clear', async (t) => {
      const sixty = fs.mkdtempSync(path.join(folder(), 'sixty-'));
      const paths = Array.from({length: 60}, (_, i) => {
        const file = path.join(sixty, `mission-${String(i + 1).padStart(2, '0')}.dat`);
        fs.linkSync(path.join(missions, 'editor.dat'), file);
        return file;
      });
      const settle = async () => {
        await sleep(1000);
        if (browser.collectGarbage) await browser.collectGarbage();
        await sleep(2000);
        return browser.memory();
      };
      /** @param {number} bytes */
      const mib = (bytes) => `${(bytes / 1048576).toFixed(0)} MiB`;
      await page.clear();
      const start = await settle();
      await page.choose(paths);
      const full = browser.memory();
      await browser.click('#clear');
      // The browser frees the files on its own time, later on a busy machine: measured again
      // for a while, until they are given back.
      /** @param {import('./browsers.mjs').Memory} m */
      const files = (m) => m.all - m.renderers;
      let cleared = await settle();
      for (let waited = 0; waited < 30 && browser.collectGarbage &&
                           files(cleared) - files(start) >= 16 * 1048576; waited += 3) {
        cleared = await settle();
      }
      /**
       * @param {string} what
       * @param {import('./browsers.mjs').Memory} m
       */
      const line = (what, m) => `${what} ${mib(m.all)}` + (m.renderers ? ` (renderers ${mib(m.renderers)})` : '');
      t.diagnostic(`${browser.name} memory of its processes: ${line('at the start', start)}, ` +
                   `${line('with 60 missions', full)}, ${line('after Clear', cleared)}`);
      if (!browser.collectGarbage) {
        t.skip(`${browser.name}'s garbage cannot be collected from the test: what it gives back is only reported`);
        return;
      }
      // Chromium keeps the files in its own process, apart from the page's renderer, whose
      // allocator keeps some of what it freed for later.
      assert.ok(files(full) - files(start) > 60 * 2 * 1048576,
                `the files of 60 missions are held while listed (${mib(files(full) - files(start))})`);
      assert.ok(files(cleared) - files(start) < 16 * 1048576,
                `the browser gives them back at Clear: ${mib(files(start))} at the start, ` +
                `${mib(files(cleared))} after`);
    });

    it('looks right with several missions, a failure and a long name, at phone width and dark', async (t) => {
      await page.choose([...missionPaths(['editor.dat', 'editor-head.dat']), named(`${'Долгое имя миссии '.repeat(6)}.dat`)]);
      await keepScreenshot(`session-${engine}-${from}.png`);
      await atPhoneWidth(t, (suffix) => keepScreenshot(`session-phone${suffix}.png`));
    });
  });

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
  });

  // Where the outputs go: the browser's Blobs, or files of the page's own in the origin's private
  // file system where the browser gives the worker them (Firefox, and Chromium from a server);
  // the page opened with ?sink=blob takes Blobs whatever the browser offers. Every sink the
  // engine offers is compared with the program.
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

    for (const sink of ['private', 'blob']) {
      it(`repairs through ${sink === 'blob' ? 'Blobs when made to' : 'private files where it offers them'}, as the program does`, async (t) => {
        const url = sink === 'blob' ? `${pageUrl}?sink=blob` : await privateUrl();
        await reopen(url);
        const offered = await sinkOf();
        t.diagnostic(`${browser.name}, the page from ${url.split(':')[0]}${sink === 'blob' ? ' with ?sink=blob' : ''}: ` +
                     `the outputs go to ${offered === 'private' ? 'private files' : 'Blobs'}`);
        if (sink === 'private' && offered !== 'private') {
          t.skip(`${browser.name} gives the page's worker no private files from ${url.split(':')[0]}: ` +
                 'every other test here compared its Blobs');
          return;
        }
        assert.equal(offered, sink, `the outputs go to ${sink}`);
        const rows = await page.choose(missionPaths(compared));
        for (let i = 0; i < rows.length; ++i) await compareRow(rows[i], i);
      });
    }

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
        await compareRow((await page.rowsShown())[0], 0);
        await browser.click('#clear');
        assert.deepEqual(await ownFilesOnce((files) => files.length === 0), [], 'none left after Clear');
      } finally {
        fs.rmSync(work, {recursive: true, force: true});
      }
    });
  });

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

  // The site form, in a browser of its own: once an engine, in its run from 127.0.0.1 (Chromium's
  // from file:// serves it too).
  if (engine === 'chromium' || from === 'http') {
    describeSite({engine, pageFile, site: options.site, missions, nativeRuns, artifacts, compareRow});
  }

  describe('what the page did in the whole run', () => {
    it('sent no request beyond the page itself', async (t) => {
      // Let what the last test started settle first.
      await sleep(500);
      const reported = browser.requests;
      const kinds = [...new Set(reported.map((url) => url.replace(/^(blob:|data:[^,;]*|file:\/\/).*/, '$1')))];
      t.diagnostic(`${browser.name} reports ${browser.reports.requests}: ${reported.length} ` +
                   `requests, of ${kinds.join(' ') || 'nothing'}`);
      const outside = reported.filter((url) => !opened.has(url) && !/^(data|blob):/.test(url) &&
                                               !(from === 'file' && url.startsWith('file:')));
      assert.deepEqual(outside, [], `the browser reports requests beyond the page (${reported.length} in all)`);
      if (server && from === 'file' && !proxyUsed) {
        t.skip(`${browser.name} did not send the test's own address ${proxyCheck} through ` +
               `its proxy ${server.proxy}: what it requests from file:// is not seen`);
        return;
      }
      if (server) {
        if (from === 'file') t.diagnostic(`${proxyCheck}, asked for before the page, reached the proxy`);
        const seen = requestsOfThePage().map((r) => `${r.method} ${r.url}`);
        t.diagnostic(`the server on ${server.proxy}${from === 'file' ? ', the browser\'s proxy,' : ''} saw: ${seen.join(', ') || 'nothing'}`);
        const asked = new Set([...opened].filter((url) => url.startsWith(server.url))
          .map((url) => `GET ${new URL(url).pathname}${new URL(url).search}`));
        const expected = from === 'http' ? seen.filter((r) => asked.has(r)) : [];
        assert.deepEqual(seen, expected, 'the server saw nothing but the page asked for');
      }
      if (!server && reported.length === 0) {
        t.skip(`${browser.name} reported no requests at all from ${from}: nothing shown`);
      }
    });
    it('started its worker from a blob: address', {
      skip: browser.reports.workers ? false : `${browser.name} does not report its workers here`,
    }, () => {
      const workers = browser.requests.filter((url) => url.startsWith('blob:'));
      assert.ok(workers.length > 0, `a worker from a blob: address (${browser.requests.slice(-3)})`);
    });
    it('logged no console error or warning and threw nothing', async (t) => {
      t.diagnostic(`${browser.name}: ${browser.reports.console}`);
      const messages = await browser.messages();
      assert.deepEqual(messages, [], 'console errors, warnings and uncaught exceptions');
    });
  });
});
