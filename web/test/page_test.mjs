// The page's end-to-end tests: missionfix.html opened from file:// in Debian's headless
// Chromium, used as a user would (missions in through the file button or a drop, downloads out
// through the browser's downloads, what the page shows), and compared with the program.
//
//   node page_test.mjs --page missionfix.html --native missionfix
//                      --work FOLDER --artifacts FOLDER [--exe-names FILE] [--only names]
//
// --exe-names: what the shipped Windows program made of the names of name_cases.json under
// wine (scripts/compare-web-codepages.sh writes it), which the page's names are compared with
// too; --only names runs only that part (the script calls it so).
// FOLDER/missions/ holds the missions; FOLDER/native/NAME/ what the program wrote for NAME,
// run there as `missionfix NAME </dev/null` (scripts/test-web.sh makes both). Ends with
// "N passed, N failed" and status 1 when one failed.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import puppeteer from 'puppeteer-core';

const options = {};
for (let i = 2; i < process.argv.length; i += 2) {
  options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
}
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const pageUrl = pathToFileURL(path.resolve(options.page)).href;
const work = path.resolve(options.work);
const missions = path.join(work, 'missions');
const nativeRuns = path.join(work, 'native');
const onlyNames = options.only === 'names';

let passed = 0;
let failed = 0;
function check(condition, what) {
  if (condition) {
    ++passed;
  } else {
    ++failed;
    console.log('FAILED: ' + what);
  }
  return condition;
}

// The line the console shows for a run: "OK!", or the "FAIL:" line of the failure lines.
function consoleResultLine(stdout) {
  const lines = stdout.split('\r\n');
  return lines.find((line) => line === 'OK!' || line.startsWith('FAIL:')) ?? '(none)';
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-chromium-'));
const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-downloads-'));
const browser = await puppeteer.launch({
  protocolTimeout: 60000,
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const started = Date.now();
console.log(`page ${options.page} (${fs.statSync(options.page).size} bytes) from file://, ` +
            `under ${await browser.version()} (${chromium}); compared with ${options.native}`);

// Downloads: saved under their ids into `downloads`, each known by the name the page gave it.
const cdp = await browser.target().createCDPSession();
await cdp.send('Browser.setDownloadBehavior',
               {behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true});
const downloadNames = new Map();
const downloadWaiters = new Map();
cdp.on('Browser.downloadWillBegin', (event) => downloadNames.set(event.guid, event.suggestedFilename));
cdp.on('Browser.downloadProgress', (event) => {
  if (event.state === 'completed' || event.state === 'canceled') {
    const waiter = downloadWaiters.get(event.guid);
    if (waiter) waiter(event.state);
    else downloadWaiters.set(event.guid, event.state);
  }
});
let beginWaiter = null;
cdp.on('Browser.downloadWillBegin', (event) => {
  if (beginWaiter) beginWaiter(event.guid);
});

// Clicks a download link and answers {name, bytes} of what the browser saved.
async function downloadBy(link) {
  let guid = null;
  // A click that the browser took for none (the row still moving as its picture loads) is
  // given again.
  for (let attempt = 0; attempt < 3 && !guid; ++attempt) {
    const begun = new Promise((resolve) => (beginWaiter = resolve));
    await link.click();
    guid = await Promise.race([begun, new Promise((r) => setTimeout(() => r(null), 5000))]);
    beginWaiter = null;
  }
  if (!guid) return null;
  const state = await new Promise((resolve) => {
    const known = downloadWaiters.get(guid);
    if (known) resolve(known);
    else downloadWaiters.set(guid, resolve);
  });
  downloadWaiters.delete(guid);
  const file = path.join(downloads, guid);
  if (state !== 'completed') return {name: downloadNames.get(guid), bytes: null};
  const bytes = fs.readFileSync(file);
  fs.rmSync(file);
  return {name: downloadNames.get(guid), bytes};
}

const page = await browser.newPage();
const requests = [];
page.on('request', (request) => requests.push(request.url()));
page.on('pageerror', (error) => check(false, 'the page threw: ' + error.message));
const workerRequests = [];
page.on('workercreated', (worker) => workerRequests.push(worker.url()));
await page.setViewport({width: 1280, height: 900});
await page.goto(pageUrl, {waitUntil: 'load'});
await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Ready'),
                           {timeout: 30000});

async function rowsDone(count) {
  await page.waitForFunction(
    (n) => document.querySelectorAll('#missions li[data-result]').length >= n,
    {timeout: 600000, polling: 50}, count);
}

async function clearRows() {
  await page.evaluate(() => {
    document.getElementById('missions').replaceChildren();
  });
}

async function chooseCodePage(codePage) {
  await page.select('#code-page', String(codePage));
}

// What the page shows for each row: name, result line, download names, land shown.
async function rowsShown() {
  return page.$$eval('#missions li', (items) => items.map((item) => ({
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

// Compares the page's rows with the program's runs, downloads and all.
async function compareRows(names) {
  const shown = await rowsShown();
  check(shown.length === names.length, `${names.length} rows for ${names.length} missions`);
  const items = await page.$$('#missions li');
  for (let i = 0; i < shown.length; ++i) {
    const row = shown[i];
    const name = row.name;
    const run = path.join(nativeRuns, name);
    const expected = consoleResultLine(fs.readFileSync(path.join(run, 'stdout.txt'), 'latin1'));
    if (!check(row.line === expected, `${name}: the page shows "${row.line}", the program "${expected}"`)) {
      continue;
    }
    if (expected !== 'OK!') {
      check(row.links.length === 0, `${name}: a failed mission offers no download`);
      check(row.land === null, `${name}: a failed mission shows no land`);
      continue;
    }
    const outputs = fs.readdirSync(run).filter((f) => f !== name && !f.endsWith('.txt')).sort();
    check(JSON.stringify([...row.links].sort()) === JSON.stringify(outputs),
          `${name}: downloads ${row.links} are the program's files ${outputs}`);
    check(row.land && row.land.complete && row.land.width === 1920 && row.land.height === 696,
          `${name}: the land is shown, 1920 x 696 (${JSON.stringify(row.land)})`);
    const links = await items[i].$$('a.download');
    for (const link of links) {
      const got = await downloadBy(link);
      if (!check(got && got.bytes, `${name}: a download completes`)) continue;
      const theirs = path.join(run, got.name);
      check(fs.existsSync(theirs) && Buffer.compare(got.bytes, fs.readFileSync(theirs)) === 0,
            `${name}: download ${got.name} is byte for byte the program's`);
    }
  }
}

function missionPaths(names) {
  return names.map((name) => path.join(missions, name));
}

// 1. Every mission, in picks of several through the file button.
if (!onlyNames) {
const all = fs.readdirSync(missions).sort();
const pick = 25;
const compareStarted = Date.now();
for (let at = 0; at < all.length; at += pick) {
  const names = all.slice(at, at + pick);
  await clearRows();
  const input = await page.$('#files');
  await input.uploadFile(...missionPaths(names));
  await rowsDone(names.length);
  await compareRows(names);
}
const compareSeconds = (Date.now() - compareStarted) / 1000;
console.log(`compared ${all.length} missions with the program in ${compareSeconds.toFixed(1)} s`);
}

// 2. Several missions in one drop on the drop zone, a broken one among them.
if (!onlyNames) {
  await clearRows();
  const names = ['editor.dat', 'editor-head.dat', 'fixed.dat'];
  // The files reach the page through an input of the test's own, then are dropped on the
  // drop zone as a DataTransfer, with the events a drag gives.
  await page.evaluate(() => {
    const helper = document.createElement('input');
    helper.type = 'file';
    helper.multiple = true;
    helper.id = 'test-helper';
    helper.hidden = true;
    document.body.append(helper);
  });
  await (await page.$('#test-helper')).uploadFile(...missionPaths(names));
  await page.evaluate(() => {
    const helper = document.getElementById('test-helper');
    const transfer = new DataTransfer();
    for (const file of helper.files) transfer.items.add(file);
    helper.remove();
    const zone = document.getElementById('drop');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      zone.dispatchEvent(new DragEvent(type, {bubbles: true, cancelable: true, dataTransfer: transfer}));
    }
  });
  await rowsDone(names.length);
  const shown = await rowsShown();
  check(JSON.stringify(shown.map((r) => r.name)) === JSON.stringify(names),
        `a drop of three missions gives their three rows in order (${shown.map((r) => r.name)})`);
  check(JSON.stringify(shown.map((r) => r.result)) === JSON.stringify(['ok', 'fail', 'ok']),
        `the broken one fails among them (${shown.map((r) => r.line)})`);
  await compareRows(names);
  const status = await page.$eval('#status', (e) => [e.textContent, e.getAttribute('aria-live')]);
  check(status[0] === 'Done: 3 missions.' && status[1] === 'polite',
        `the status, read out to screen readers, says the drop is done (${status})`);
}

// 3. Names in code pages: the NAME chunk and the repaired copy's name. Expected bytes, where
// name_cases.json gives them, are those of Windows' code pages as the Linux table of the unit
// tests has them for 1252 and the double-byte page (tests/support/code_pages.cpp) and as
// Windows' table 1251 has them; with --exe-names, every case the Windows program ran under wine
// is compared with what it wrote too.
const nameCases = JSON.parse(
  fs.readFileSync(new URL('./name_cases.json', import.meta.url), 'utf8')).cases;
const exeNames = options['exe-names'] ?
  JSON.parse(fs.readFileSync(options['exe-names'], 'utf8')) : null;
const exeOf = (one) => exeNames &&
  exeNames.cases.find((c) => c.codePage === one.codePage && c.name === one.name);
if (exeNames) {
  console.log(`names compared with ${exeNames.program} under ${exeNames.under} too ` +
              `(${exeNames.cases.length} names, from ${options['exe-names']})`);
} else {
  console.log('SKIPPED: names not compared with the Windows program: no --exe-names file ' +
              '(make test-windows writes build-win32/web-codepages.json when wine runs it)');
}
let namesUnchecked = 0;
{
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-names-'));
  for (const one of nameCases) {
    const exe = exeOf(one);
    if (one.nameChunk === undefined && !exe) {
      ++namesUnchecked;
      continue;
    }
    const caseFolder = fs.mkdtempSync(path.join(folder, 'case-'));
    const mission = path.join(caseFolder, one.name);
    fs.copyFileSync(path.join(missions, 'editor.dat'), mission);
    await clearRows();
    await chooseCodePage(one.codePage);
    await (await page.$('#files')).uploadFile(mission);
    await rowsDone(1);
    const [row] = await rowsShown();
    const what = `code page ${one.codePage}, ${one.name}`;
    if (exe) {
      check(row.line === exe.line, `${what}: the line is the Windows program's "${exe.line}" (${row.line})`);
    }
    if (!check(row.line === 'OK!', `${what}: OK! (${row.line})`)) continue;
    if (one.copy !== undefined) {
      check(row.links[0] === one.copy, `${what}: the repaired copy is ${one.copy} (${row.links[0]})`);
    }
    if (exe) {
      check(row.links[0] === exe.copy,
            `${what}: the repaired copy is the Windows program's ${exe.copy} (${row.links[0]})`);
    }
    const link = (await page.$$('#missions a.download'))[0];
    const got = await downloadBy(link);
    if (!check(got && got.bytes, `${what}: the repaired copy downloads`)) continue;
    const nameChunk = got.bytes.subarray(28, 60);
    const end = nameChunk.indexOf(0);
    const bytes = Buffer.from(nameChunk.subarray(0, end < 0 ? 32 : end)).toString('hex');
    check(got.bytes.subarray(20, 24).toString('latin1') === 'NAME', `${what}: a NAME chunk`);
    if (one.nameChunk !== undefined) {
      check(bytes === one.nameChunk, `${what}: NAME holds ${one.nameChunk} (${bytes})`);
    }
    if (exe) {
      check(bytes === exe.nameChunk,
            `${what}: NAME holds the Windows program's ${exe.nameChunk} (${bytes})`);
    }
  }
  if (namesUnchecked > 0) {
    console.log(`SKIPPED: ${namesUnchecked} names of name_cases.json with nothing to compare ` +
                'with but the Windows program');
  }
  fs.rmSync(folder, {recursive: true, force: true});
}
// The choice is remembered.
if (!onlyNames) {
  // The browser writes the storage on its own time: the page is opened anew until it shows
  // the choice, for a few seconds at most.
  await chooseCodePage(1251);
  let kept = '';
  for (let attempt = 0; attempt < 10 && kept !== '1251'; ++attempt) {
    await new Promise((resolve) => setTimeout(resolve, 500));
    await page.reload({waitUntil: 'load'});
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Ready'));
    kept = await page.$eval('#code-page', (s) => s.value);
  }
  check(kept === '1251', `the chosen code page is remembered over a reload (${kept})`);
  await chooseCodePage(1252);
}

// 4. A mission larger than the page takes: refused with its size, pointing to the program.
if (!onlyNames) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-large-'));
  const large = path.join(folder, 'large.dat');
  fs.closeSync(fs.openSync(large, 'w'));
  fs.truncateSync(large, 512 * 1024 * 1024 + 1);
  await clearRows();
  await (await page.$('#files')).uploadFile(large);
  await rowsDone(1);
  const [row] = await rowsShown();
  check(row.result === 'refused' && row.line.includes('536870913 bytes') &&
          row.line.includes('missionfix program'),
        `a mission of 512 MiB and a byte is refused, naming its size and the program (${row.line})`);
  fs.rmSync(folder, {recursive: true, force: true});
}

// 5. The land on screen, kept as a picture of the page; the page at a phone's width too.
if (!onlyNames) {
  await clearRows();
  await (await page.$('#files')).uploadFile(...missionPaths(['editor.dat', 'editor-head.dat']));
  await rowsDone(2);
  await page.waitForFunction(() => {
    const image = document.querySelector('.land img');
    return image && image.complete && image.naturalWidth === 1920;
  });
  await page.screenshot({path: path.join(options.artifacts, 'page.png'), fullPage: true});
  const button = await page.$('button.full-size');
  await button.press('Enter');
  const full = await page.$eval('.land img', (image) => image.getBoundingClientRect().width);
  check(full === 1920, `the full-size button, pressed from the keyboard, shows 1920 pixels (${full})`);
  await page.setViewport({width: 360, height: 740, deviceScaleFactor: 2});
  await button.press('Enter');
  const fitted = await page.$eval('.land img', (image) => image.getBoundingClientRect().width);
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
  check(fitted <= 360 && overflow <= 0,
        `at a phone's width the land fits (${fitted} px) and nothing scrolls sideways (${overflow})`);
  await page.screenshot({path: path.join(options.artifacts, 'page-phone.png'), fullPage: true});
}

// 6. No request left the page: only its own file, data: and blob: addresses.
const everything = [...requests, ...workerRequests];
const outside = everything.filter((url) => !/^(file|data|blob):/.test(url));
check(outside.length === 0, `no request leaves the page (${everything.length} made: ` +
                            `${outside.slice(0, 5).join(' ') || 'all file:, data: or blob:'})`);
check(workerRequests.length > 0 && workerRequests.every((url) => url.startsWith('blob:')),
      `the worker runs from a blob: address (${workerRequests.slice(0, 1)})`);

await browser.close();
fs.rmSync(profile, {recursive: true, force: true});
fs.rmSync(downloads, {recursive: true, force: true});
console.log(`screenshots in ${options.artifacts}; all tests took ${((Date.now() - started) / 1000).toFixed(1)} s`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
