// The page's end-to-end tests, on node's own test runner: missionfix.html in one browser engine
// (browsers.mjs), used as a user would (missions in through the file button or a drop,
// downloads out through the browser's downloads, what the page shows), and compared with the
// program.
//
//   node --test-reporter=tap page_test.mjs --engine chromium|firefox|webkit --from file|http
//        --page missionfix.html --native missionfix --work FOLDER --artifacts FOLDER
//        [--sample N] [--exe-names FILE]
//
// --from http serves the page from 127.0.0.1 (serve_page.mjs), which records every request
// that reaches it. --sample N compares the fuzzing seeds and N of the other missions (spread
// over them) instead of every mission. --exe-names: what the shipped Windows program made of the
// names of name_cases.json under wine (scripts/compare-web-codepages.sh writes it), which the
// page's names are compared with too. A part alone: node --test-name-pattern='names in code
// pages' page_test.mjs ...; --only names stands for that (scripts/compare-web-codepages.sh
// runs that part so).
// FOLDER/missions/ holds the missions; FOLDER/native/NAME/ what the program wrote for NAME,
// run there as `missionfix NAME </dev/null` (scripts/test-web.sh makes both).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {execFileSync, spawnSync} from 'node:child_process';
import {after, describe, it} from 'node:test';
import {fileURLToPath, pathToFileURL} from 'node:url';
import {parseArgs} from 'node:util';
import {launchBrowser} from './browsers.mjs';
import {resultLineOf} from './result_line.mjs';
import {servePage} from './serve_page.mjs';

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
for (const needed of ['page', 'native', 'work', 'artifacts']) {
  if (!options[needed]) throw new Error(`page_test.mjs: --${needed} is needed`);
}
const {engine, from} = options;
const work = path.resolve(options.work);
const missions = path.join(work, 'missions');
const nativeRuns = path.join(work, 'native');
const artifacts = path.resolve(options.artifacts);
const pageFile = path.resolve(options.page);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The page from file://, or from a server of the test's own on 127.0.0.1. A WebKit from file://
// is given that server as its proxy: any http request or https tunnel it made would reach it.
const server = from === 'http' || engine === 'webkit' ? await servePage(pageFile) : null;
const pageUrl = from === 'http' ? server.url : pathToFileURL(pageFile).href;
const browser = await launchBrowser(engine, {
  viewport: {width: 1280, height: 900},
  proxy: engine === 'webkit' && from === 'file' ? server.proxy : undefined,
});
const started = Date.now();
console.log(`page ${options.page} (${fs.statSync(pageFile).size} bytes) from ${pageUrl}, under ` +
            `${browser.name} ${browser.version} (${browser.engine}, ${browser.executable}); ` +
            `compared with ${options.native}`);
// Whether the proxy is used: an address of the test's own, asked for before the page opens.
const proxyCheck = 'http://proxy-check.missionfix.invalid/';
let proxyUsed = false;
if (engine === 'webkit' && from === 'file') {
  await browser.open(proxyCheck).catch(() => {});
  proxyUsed = server.requests.some((r) => r.url === proxyCheck);
}
// What the proxy check's page asked for (its icon, a moment later) is the test's own.
function requestsOfThePage() {
  return server.requests.filter((r) => !r.url.startsWith(proxyCheck));
}
await browser.open(pageUrl);
await browser.waitFor(() => document.getElementById('status').textContent.startsWith('Ready'));
after(async () => {
  await browser.close();
  if (server) await server.close();
  console.log(`${browser.name} ${browser.version} from ${from}: screenshots in ${artifacts}; ` +
              `all tests took ${((Date.now() - started) / 1000).toFixed(1)} s`);
});

// Work that several tests share, done once, by the first test that needs it: a suite's hooks
// would run even when --test-name-pattern leaves out all its tests.
function once(work) {
  let done = null;
  return () => (done ??= work());
}

// A picture of the page for the artifacts folder: not a check, so a browser that gives none
// is only named.
async function keepScreenshot(name) {
  try {
    await browser.screenshot(path.join(artifacts, name));
  } catch (error) {
    console.log(`no screenshot ${name} from ${browser.name}: ${error.message}`);
  }
}

function missionPaths(names) {
  return names.map((name) => path.join(missions, name));
}

async function clearRows() {
  await browser.evaluate(() => document.getElementById('missions').replaceChildren());
}

// The page answers each mission in seconds; one that it has not answered in rowsTimeoutMs is
// taken as hung. The page works on one mission at a time, so every mission chosen after it
// would wait too: the later tests fail at once instead of waiting as long again each.
const rowsTimeoutMs = 180000;
let hung = null;
async function rowsDone(count) {
  if (hung) throw new Error(`the page stopped answering in an earlier test (${hung}): not tried again`);
  try {
    await browser.waitFor((n) => document.querySelectorAll('#missions li[data-result]').length >= n,
                          [count], {timeout: rowsTimeoutMs});
  } catch (error) {
    const rows = await browser.evaluate(() => Array.from(document.querySelectorAll('#missions li'),
      (item) => `${item.dataset.name}: ${item.querySelector('.line').textContent}`)).catch(() => []);
    hung = `${count} rows not done in ${rowsTimeoutMs / 1000} s: ${rows.slice(0, 3).join('; ')}`;
    throw new Error(hung, {cause: error});
  }
}

async function chooseCodePage(codePage) {
  await browser.evaluate((value) => {
    const select = document.getElementById('code-page');
    select.value = value;
    select.dispatchEvent(new Event('change', {bubbles: true}));
  }, String(codePage));
}

// Chooses the missions through the file button and answers what the page shows for each row:
// name, result, result line, download names, land shown.
async function choose(paths) {
  await clearRows();
  await browser.chooseFiles('#files', paths);
  await rowsSettled(paths.length);
  return rowsShown();
}

// The rows' results shown, and their land too: the browser decodes it a moment after the line.
async function rowsSettled(count) {
  await rowsDone(count);
  await browser.waitFor(() => Array.from(document.querySelectorAll('#missions .land img'))
    .every((image) => image.complete), [], {timeout: 60000});
}

async function rowsShown() {
  return browser.evaluate(() => Array.from(document.querySelectorAll('#missions li'), (item) => ({
    name: item.dataset.name,
    result: item.dataset.result,
    line: item.querySelector('.line').textContent,
    links: Array.from(item.querySelectorAll('a.download')).map((a) => a.getAttribute('download')),
    land: (() => {
      const image = item.querySelector('.land img');
      return image ? {width: image.naturalWidth, height: image.naturalHeight,
                      complete: image.complete} : null;
    })(),
  })));
}

const downloadsOfRow = (index) => `#missions > li:nth-child(${index + 1}) a.download`;

// A row against the program's run on the same mission, its downloads byte for byte.
async function compareRow(row, index) {
  const name = row.name;
  const run = path.join(nativeRuns, name);
  const expected = resultLineOf(fs.readFileSync(path.join(run, 'stdout.txt'), 'latin1'));
  assert.equal(row.line, expected, `${name}: the page's line is the program's`);
  if (expected !== 'OK!') {
    assert.deepEqual(row.links, [], `${name}: a failed mission offers no download`);
    assert.equal(row.land, null, `${name}: a failed mission shows no land`);
    return;
  }
  const outputs = fs.readdirSync(run).filter((f) => f !== name && !f.endsWith('.txt')).sort();
  assert.deepEqual([...row.links].sort(), outputs, `${name}: the downloads are the program's files`);
  assert.deepEqual(row.land, {width: 1920, height: 696, complete: true},
                   `${name}: the land is shown, 1920 x 696`);
  for (let link = 0; link < row.links.length; ++link) {
    const got = await browser.download(downloadsOfRow(index), link);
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
        const rows = await choose(missionPaths(names));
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
    await clearRows();
    // The files reach the page through an input of the test's own, then are dropped on the
    // drop zone as a DataTransfer, with the events a drag gives.
    await browser.evaluate(() => {
      const helper = document.createElement('input');
      helper.type = 'file';
      helper.multiple = true;
      helper.id = 'test-helper';
      helper.style.cssText = 'position: absolute; width: 1px; height: 1px; opacity: 0';
      document.body.append(helper);
    });
    await browser.chooseFiles('#test-helper', missionPaths(names));
    await browser.evaluate(() => {
      const helper = document.getElementById('test-helper');
      const transfer = new DataTransfer();
      for (const file of helper.files) transfer.items.add(file);
      helper.remove();
      const zone = document.getElementById('drop');
      for (const type of ['dragenter', 'dragover', 'drop']) {
        zone.dispatchEvent(new DragEvent(type, {bubbles: true, cancelable: true, dataTransfer: transfer}));
      }
    });
    await rowsSettled(names.length);
    const shown = await rowsShown();
    assert.deepEqual(shown.map((r) => r.name), names, 'three rows, in the order dropped');
    assert.deepEqual(shown.map((r) => r.result), ['ok', 'fail', 'ok'],
                     `the broken one fails among them (${shown.map((r) => r.line)})`);
    for (let i = 0; i < shown.length; ++i) await compareRow(shown[i], i);
    const status = await browser.evaluate(() => {
      const element = document.getElementById('status');
      return [element.textContent, element.getAttribute('aria-live')];
    });
    assert.deepEqual(status, ['Done: 3 missions.', 'polite'],
                     'the status, read out to screen readers, says the drop is done');
  });

  // The NAME chunk and the repaired copy's name. Expected bytes, where name_cases.json gives
  // them, are those of the code-page tables of text/code_pages/ (Windows' own conversion); with
  // --exe-names, every case the Windows program ran under wine is compared with what it wrote
  // too.
  describe('names in code pages', () => {
    const nameCases = JSON.parse(
      fs.readFileSync(new URL('./name_cases.json', import.meta.url), 'utf8')).cases;
    const exeNames = options['exe-names'] ?
      JSON.parse(fs.readFileSync(options['exe-names'], 'utf8')) : null;
    const exeOf = (one) => exeNames &&
      exeNames.cases.find((c) => c.codePage === one.codePage && c.name === one.name);
    const folder = once(() => fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-names-')));
    after(() => fs.rmSync(folder(), {recursive: true, force: true}));
    it('are compared with the Windows program', {
      skip: exeNames ? false : 'no --exe-names file (make test-windows writes ' +
                               'build-win32/web-codepages.json where wine runs it)',
    }, () => {
      console.log(`names compared with ${exeNames.program} under ${exeNames.under} too ` +
                  `(${exeNames.cases.length} names, from ${options['exe-names']})`);
    });
    for (const one of nameCases) {
      const exe = exeOf(one);
      const title = `code page ${one.codePage}: ${one.name}`;
      const skip = one.nameChunk === undefined && !exe &&
                   'nothing to compare with but the Windows program, whose names are not here';
      it(title, {skip}, async () => {
        const caseFolder = fs.mkdtempSync(path.join(folder(), 'case-'));
        const mission = path.join(caseFolder, one.name);
        fs.copyFileSync(path.join(missions, 'editor.dat'), mission);
        await chooseCodePage(one.codePage);
        const [row] = await choose([mission]);
        if (exe) assert.equal(row.line, exe.line, `${title}: the line is the Windows program's`);
        assert.equal(row.line, 'OK!', `${title}: repaired`);
        if (one.copy !== undefined) assert.equal(row.links[0], one.copy, `${title}: the repaired copy's name`);
        if (exe) assert.equal(row.links[0], exe.copy, `${title}: the repaired copy is named as the Windows program names it`);
        const got = await browser.download(downloadsOfRow(0), 0);
        assert.ok(got && got.bytes, `${title}: the repaired copy downloads`);
        assert.equal(got.bytes.subarray(20, 24).toString('latin1'), 'NAME', `${title}: a NAME chunk`);
        const nameChunk = got.bytes.subarray(28, 60);
        const end = nameChunk.indexOf(0);
        const bytes = Buffer.from(nameChunk.subarray(0, end < 0 ? 32 : end)).toString('hex');
        if (one.nameChunk !== undefined) assert.equal(bytes, one.nameChunk, `${title}: the NAME chunk's bytes`);
        if (exe) assert.equal(bytes, exe.nameChunk, `${title}: the NAME chunk holds the Windows program's bytes`);
      });
    }
    after(() => chooseCodePage(1252).catch(() => {}));
  });

  it('remembers the chosen code page over a reload', async () => {
    // The browser writes the storage on its own time: the page is opened anew until it shows
    // the choice, for a few seconds at most.
    await chooseCodePage(1251);
    let kept = '';
    for (let attempt = 0; attempt < 10 && kept !== '1251'; ++attempt) {
      await sleep(500);
      await browser.reload();
      await browser.waitFor(() => document.getElementById('status').textContent.startsWith('Ready'));
      kept = await browser.evaluate(() => document.getElementById('code-page').value);
    }
    await chooseCodePage(1252);
    assert.equal(kept, '1251', 'the code page chosen before the reload');
  });

  it('refuses a mission of 512 MiB and a byte, naming its size and the program', async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-large-'));
    try {
      const large = path.join(folder, 'large.dat');
      fs.closeSync(fs.openSync(large, 'w'));
      fs.truncateSync(large, 512 * 1024 * 1024 + 1);
      const [row] = await choose([large]);
      assert.equal(row.result, 'refused', `refused (${row.line})`);
      assert.match(row.line, /536870913 bytes/, 'the line names the size');
      assert.match(row.line, /missionfix program/, 'the line points to the program');
      const footer = await browser.evaluate(() => document.querySelector('footer').textContent);
      assert.match(footer, /missions up to\s+512 MiB;/, 'the page states the limit its worker keeps');
    } finally {
      fs.rmSync(folder, {recursive: true, force: true});
    }
  });

  // A mission that goes away after it was chosen, before the page has read it all: the page
  // must say so on its row, as the program says it cannot read a file, and go on.
  it('shows a FAIL: line for a mission removed from disk after it was chosen, and repairs the next', async (t) => {
    const makeMission = path.join(path.dirname(path.resolve(options.native)), 'tools', 'make-mission');
    if (!fs.existsSync(makeMission)) {
      t.skip(`no ${makeMission} to make a large mission with`);
      return;
    }
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-gone-'));
    try {
      const gone = path.join(folder, 'gone.dat');
      // Large enough to be read in many blocks, so that it is still being read when removed.
      execFileSync(makeMission, ['--turn-text', String(96 * 1024 * 1024), gone]);
      await clearRows();
      await browser.chooseFiles('#files', [gone, path.join(missions, 'editor.dat')]);
      fs.truncateSync(gone, 0);
      fs.rmSync(gone);
      await rowsDone(2);
      const [first, second] = await rowsShown();
      if (first.line === 'OK!') {
        // Repaired whole: the engine had all of it (read at once, or held open) before it went.
        t.skip(`${browser.name} still read the whole mission after it was removed: nothing ` +
               'unreadable to show here');
        return;
      }
      assert.equal(first.result, 'fail', `the removed mission's row: ${first.line}`);
      assert.match(first.line, /^FAIL:/, 'a FAIL: line, as the program gives');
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
      const control = document.getElementById('test-control');
      control.remove();
      return control.dataset.clicked === 'yes';
    });
  }

  describe('the land on screen', () => {
    const shown = once(async () => {
      await choose(missionPaths(['editor.dat', 'editor-head.dat']));
      await browser.waitFor(() => {
        const image = document.querySelector('.land img');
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
      const full = await browser.evaluate(() => document.querySelector('.land img').getBoundingClientRect().width);
      assert.equal(full, 1920, 'the picture\'s width on screen');
    });
    it('fits a phone\'s width, with nothing scrolling sideways', async (t) => {
      await shown();
      await browser.setViewport({width: 360, height: 740, deviceScaleFactor: 2});
      const width = await browser.evaluate(() => innerWidth);
      if (width > 400) {
        t.skip(`${browser.name} keeps its window ${width} pixels wide`);
        return;
      }
      if (await browser.evaluate(() => document.querySelector('.land').classList.contains('full'))) {
        await browser.press('button.full-size', 'Enter');
      }
      const fitted = await browser.evaluate(() => document.querySelector('.land img').getBoundingClientRect().width);
      const overflow = await browser.evaluate(() => document.documentElement.scrollWidth - innerWidth);
      await keepScreenshot(`page-phone-${engine}-${from}.png`);
      assert.ok(fitted <= width, `the land fits the ${width} pixels (${fitted} px)`);
      assert.ok(overflow <= 0, `nothing scrolls sideways (${overflow} px more)`);
    });
  });

  describe('what the page did in the whole run', () => {
    it('sent no request beyond the page itself', async (t) => {
      // Let what the last test started settle first.
      await sleep(500);
      const own = from === 'http' ? server.url : pageUrl;
      const reported = browser.requests;
      const kinds = [...new Set(reported.map((url) => url.replace(/^(blob:|data:[^,;]*|file:\/\/).*/, '$1')))];
      t.diagnostic(`${browser.name} reports ${browser.reports.requests}: ${reported.length} ` +
                   `requests, of ${kinds.join(' ') || 'nothing'}`);
      const outside = reported.filter((url) => url !== own && !/^(data|blob):/.test(url) &&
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
        const expected = from === 'http' ? seen.filter((r) => r === `GET ${new URL(server.url).pathname}`) : [];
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
