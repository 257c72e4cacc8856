// @ts-check
// What the parts of the page's end-to-end tests share (page_test.mjs runs them): the run's
// options, the browser engine launched (browsers.mjs) with the page open in it (page_driver.mjs),
// from file:// or from a server of the test's own on 127.0.0.1 (serve_page.mjs), which records
// every request that reaches it, the missions and what the program wrote for each, and the ways
// the parts choose, drop, compare and look at rows. Loaded once, the browser started as it is.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {execFileSync} from 'node:child_process';
import {createRequire} from 'node:module';
import {after, afterEach} from 'node:test';
import {pathToFileURL} from 'node:url';
import {parseArgs} from 'node:util';
import {launchBrowser} from '../browsers.mjs';
import {PageDriver} from '../page_driver.mjs';
import {resultLineOf} from '../result_line.mjs';
import {tellRun} from '../run_report.mjs';
import {servePage} from '../serve_page.mjs';

export const {values: options} = parseArgs({options: {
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
/** @param {'page' | 'native' | 'work' | 'artifacts'} name */
export function needed(name) {
  const value = options[name];
  if (!value) throw new Error(`page_test.mjs: --${name} is needed`);
  return value;
}
export const [native, work, artifacts, pageFile] = [
  needed('native'), path.resolve(needed('work')), path.resolve(needed('artifacts')), path.resolve(needed('page'))];
export const {engine, from} = options;
export const missions = path.join(work, 'missions');
export const nativeRuns = path.join(work, 'native');
/** @param {number} ms */
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The page from file://, or from a server of the test's own on 127.0.0.1. A WebKit from file://
// is given that server as its proxy: any http request or https tunnel it made would reach it.
export const server = from === 'http' || engine === 'webkit' ? await servePage(pageFile) : null;
export const pageUrl = server && from === 'http' ? server.url : pathToFileURL(pageFile).href;
// Every address of the page the tests open (another sink, another origin): the page's own.
export const opened = new Set([pageUrl]);
export const browser = await launchBrowser(engine, {
  viewport: {width: 1280, height: 900},
  proxy: server && engine === 'webkit' && from === 'file' ? server.proxy : undefined,
});
export const started = Date.now();
console.log(`page ${needed('page')} (${fs.statSync(pageFile).size} bytes) from ${pageUrl}, under ` +
            `${browser.name} ${browser.version} (${browser.engine}, ${browser.executable}); ` +
            `compared with ${native}`);
// The same for the run's report (run_report.mjs), from which scripts/test-web.sh sums the runs up.
tellRun({engine: browser.engine, name: browser.name, version: browser.version,
         executable: browser.executable, from, url: pageUrl, native});
// Whether the proxy is used: an address of the test's own, asked for before the page opens.
export const proxyCheck = 'http://proxy-check.missionfix.invalid/';
export let proxyUsed = false;
if (server && engine === 'webkit' && from === 'file') {
  await browser.open(proxyCheck).catch(() => {});
  proxyUsed = server.requests.some((r) => r.url === proxyCheck);
}
// What the proxy check's page asked for (its icon, a moment later) is the test's own.
export function requestsOfThePage() {
  return (server?.requests ?? []).filter((r) => !r.url.startsWith(proxyCheck));
}
// The page answers each mission in seconds: one that it has not answered in three minutes is
// taken as hung, and the later tests that choose missions fail at once (page_driver.mjs).
export const page = new PageDriver(browser, {rowsTimeoutMs: 180000});
await page.open(pageUrl);
after(async () => {
  await browser.close();
  if (server) await server.close();
  console.log(`${browser.name} ${browser.version} from ${from}: screenshots in ${artifacts}; ` +
              `all tests took ${((Date.now() - started) / 1000).toFixed(1)} s`);
});

// The console messages and exceptions of the run, each told as soon as the test during which it
// came has ended, so that the check at the end of the run (which fails on any) can be traced.
export let messagesTold = 0;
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
export function once(work) {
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
export async function keepScreenshot(name, options) {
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
export async function atPhoneWidth(t, shoot) {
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
export function largeMission(t, file, mebibytes) {
  const makeMission = path.join(path.dirname(path.resolve(native)), 'tools', 'make-mission');
  if (!fs.existsSync(makeMission)) {
    t.skip(`no ${makeMission} to make a large mission with`);
    return false;
  }
  execFileSync(makeMission, ['--turn-text', String(mebibytes * 1024 * 1024), file]);
  return true;
}

/** @param {string[]} names  of missions of the work folder */
export function missionPaths(names) {
  return names.map((name) => path.join(missions, name));
}

/** @param {number} codePage */
export async function chooseCodePage(codePage) {
  await chooseIn('code-page', String(codePage));
}

/**
 * The page's language chosen in its menu, as a user chooses it.
 * @param {string} tag
 */
export async function chooseLanguage(tag) {
  await chooseIn('language', tag);
}

/**
 * @param {string} id  of a select of the page
 * @param {string} value
 */
async function chooseIn(id, value) {
  await browser.evaluate((id, value) => {
    const select = /** @type {HTMLSelectElement} */ (document.getElementById(id));
    select.value = value;
    select.dispatchEvent(new Event('change', {bubbles: true}));
  }, id, value);
}

/**
 * The sample mission under another name, in a folder of its own inside `folder`.
 * @param {string} folder
 * @param {string} name
 */
export function namedMission(folder, name) {
  const file = path.join(fs.mkdtempSync(path.join(folder, 'named-')), name);
  fs.copyFileSync(path.join(missions, 'editor.dat'), file);
  return file;
}

/**
 * A session of a row of every kind, in code page 1252: repaired, failed, a name lost (Карта),
 * refused (a byte over 512 MiB), and a folder's, with the folder's line; the rows as shown.
 * @param {string} folder  where the test may make files
 */
export async function chooseRowsOfEveryKind(folder) {
  await chooseCodePage(1252);
  const refused = path.join(fs.mkdtempSync(path.join(folder, 'refused-')), 'large.dat');
  fs.closeSync(fs.openSync(refused, 'w'));
  fs.truncateSync(refused, 512 * 1048576 + 1);
  const rows = await page.choose([...missionPaths(['editor.dat', 'editor-head.dat']), namedMission(folder, 'Карта'), refused]);
  fs.rmSync(refused);
  // A folder, its line and its mission's row: dropped from the disk where the driver can
  // (where nobody answers whether the page may write there: no), else dropped as the browser
  // gives a folder's entry.
  const dropped = fs.mkdtempSync(path.join(folder, 'Missions folder-'));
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
  return page.rowsShown();
}

// axe-core (test-only, web/package-lock.json) put into the page through the driver, as a
// script of the page's own (its policy takes inline scripts): every rule it has, those it
// marks experimental too (label-content-name-mismatch, WCAG 2.5.3, is one), but the
// deprecated and those of WCAG's level AAA, which W3C does not ask of a whole page.
const axeSource = once(() => fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8'));

/**
 * @param {import('node:test').TestContext} t
 * @param {string} what
 */
export async function axeFindsNothing(t, what) {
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
}

/** @param {number} index */
export const downloadsOfRow = (index) => `#missions > li:nth-child(${index + 1}) a.download`;

// Whether the page asks before it is left: its answer to a beforeunload event (the browser asks
// its user only for a page that cancels the event, and one the user has used).
export const leavingAsks = () => browser.evaluate(() => {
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
export async function dropOnZone(paths, folder = null) {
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
export async function unfold(index, key) {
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
 * @param {import('../page_driver.mjs').Row} row
 * @param {number} index
 * @param {import('../browsers.mjs').DrivenBrowser} [driven]
 */
export async function compareRow(row, index, driven = browser) {
  const name = String(row.name);
  if (row.folded) {
    assert.equal(row.land, null, `${name}: a folded land has no picture on the page`);
    row = await unfold(index);
  }
  const run = path.join(nativeRuns, name);
  const expected = resultLineOf(fs.readFileSync(path.join(run, 'stdout.txt'), 'latin1'));
  assert.equal(row.line, expected, `${name}: the page's line is the program's (${row.explain ?? 'nothing beside it'})`);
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
    /** @type {import('../browsers.mjs').Download | null} */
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
export function comparedMissions() {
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

// Whether a key pressed by the engine's driver activates a plain button of the test's own.
export async function keyActivatesButton() {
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
