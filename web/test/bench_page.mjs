// @ts-check
// The page's speed against the browser's floor and the program's, in one run on the same files
// (make bench-web): with the page loaded and its worker ready (as a user's page is, loaded once
// for many missions), the time from the mission handed to the page (the file button's change
// event) until its row shows the result line and the downloads, measured by the page's own
// clock. The same for the floor (floor_page.html: the same File read as the page reads it, and
// Blobs of the outputs' sizes made, nothing else), in another browser of the same kind so that
// its memory is not the page's; and the program's whole run on the same mission (started,
// repaired, picture written, exited). ROUNDS rounds, the three taken in turn within each, the
// order changing from round to round; the ratios are of the medians. Also: the time from
// opening the page to its "Ready", and from choosing the typical mission to its land drawn;
// the peak memory of the page's browser processes while each mission worked, the first time
// the page took a mission of its size, and the floor's growth (in rounds of their own, before
// the timed rounds).
//
//   node bench_page.mjs --page missionfix.html --native missionfix --work FOLDER
//                       [--rounds 5] [--label NAME] MISSION...
//
// The first MISSION is the typical one, the second the 64 MiB one, for the summary lines.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {parseArgs} from 'node:util';
import {collectGarbageOf, drivePage, executableOf, processMemory, startChromium} from './browsers.mjs';
import {PageDriver} from './page_driver.mjs';

const {values: options, positionals} = parseArgs({
  options: {page: {type: 'string'}, native: {type: 'string'}, work: {type: 'string'},
            rounds: {type: 'string', default: '5'}, label: {type: 'string', default: 'page'}},
  allowPositionals: true,
});
/** @param {'page' | 'native' | 'work'} name */
function needed(name) {
  const value = options[name];
  if (!value) throw new Error(`bench_page.mjs: --${name} is needed`);
  return value;
}
const [pageFile, native, work] = [needed('page'), needed('native'), needed('work')];
const files = positionals.map((file) => path.resolve(file));
const rounds = Number(options.rounds);
const chromium = executableOf('chromium');
const floorUrl = new URL('./floor_page.html', import.meta.url).href;
const pageUrl = pathToFileURL(path.resolve(pageFile)).href;

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-bench-'));
  const browser = await startChromium(profile, {protocolTimeout: 600000});
  return {browser, profile};
}

const pageSide = await launch();
const floorSide = await launch();
console.log(`${options.label} ${pageFile} (${fs.statSync(pageFile).size} bytes) under ` +
            `${await pageSide.browser.version()}, against floor_page.html and ${native}; ` +
            `${rounds} rounds`);

/**
 * The page's browser processes' memory (browsers.mjs says what it counts).
 * @param {import('puppeteer-core').Browser} browser
 */
function browserMemory(browser) {
  const pid = browser.process()?.pid;
  if (pid === undefined) throw new Error('no browser process to measure');
  return processMemory(pid);
}
/** @param {number} bytes */
const mib = (bytes) => (bytes / 1048576).toFixed(0) + ' MiB';
/** @param {number[]} values */
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

/**
 * A page of the browser's own, opened `times` times: answers the page, its driver and the
 * median time from opening it to "Ready", by the page's clock (from the navigation's start),
 * which an observer of the page's own notes as the status changes.
 * @param {import('puppeteer-core').Browser} browser
 * @param {string} url
 */
async function openPage(browser, url, times = 1) {
  const page = await browser.newPage();
  // The 511 MiB mission takes the page a while on a busy machine.
  const driver = new PageDriver(drivePage(page), {rowsTimeoutMs: 600000});
  await page.evaluateOnNewDocument(() => {
    new MutationObserver((changes, observer) => {
      const status = document.getElementById('status');
      if (status && status.textContent?.startsWith('Ready')) {
        window.benchReady = performance.now();
        observer.disconnect();
      }
    }).observe(document, {childList: true, subtree: true, characterData: true});
  });
  const ready = [];
  for (let i = 0; i < times; ++i) {
    await driver.open(url);
    ready.push(await page.evaluate(() => /** @type {number} */ (window.benchReady) / 1000));
  }
  return {page, driver, ready: median(ready)};
}

const {page, driver, ready: readyTime} = await openPage(pageSide.browser, pageUrl, rounds);
const {page: floor, driver: floorDriver} = await openPage(floorSide.browser, floorUrl);

/** @param {string} file */
function runProgram(file) {
  const name = path.basename(file);
  const folder = fs.mkdtempSync(path.join(work, 'native-'));
  fs.copyFileSync(file, path.join(folder, name));
  const start = process.hrtime.bigint();
  execFileSync(path.resolve(native), [name], {cwd: folder, stdio: ['ignore', 'pipe', 'pipe']});
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  const outputs = fs.readdirSync(folder).filter((f) => f !== name)
    .map((f) => fs.statSync(path.join(folder, f)).size).sort((a, b) => b - a);
  fs.rmSync(folder, {recursive: true, force: true});
  return {seconds, outputs};
}

/**
 * The memory of a browser's processes while work() runs, sampled every 50 ms: {peak, growth},
 * the growth above the memory when it started.
 * @param {import('puppeteer-core').Browser} browser
 * @param {() => Promise<unknown>} work
 */
async function sampled(browser, work) {
  const idle = browserMemory(browser);
  const peak = {...idle};
  const sample = () => {
    const now = browserMemory(browser);
    peak.all = Math.max(peak.all, now.all);
    peak.renderers = Math.max(peak.renderers, now.renderers);
  };
  const sampler = setInterval(sample, 50);
  try {
    await work();
  } finally {
    clearInterval(sampler);
    sample();
  }
  return {peak, growth: {all: peak.all - idle.all, renderers: peak.renderers - idle.renderers}};
}

// The page's own Clear: the last round's files are let go, as a user's Clear lets them go, and
// collected, as the floor starts afresh.
async function clearPage() {
  await driver.clear();
  await collectGarbageOf(page);
}

/**
 * The page's time for one mission and its land's time.
 * @param {string} file
 */
async function timePage(file) {
  // The page's own clock: when the file button hands it the mission, when the row first shows
  // the result line and, on OK!, both downloads, and when its land is drawn.
  await page.evaluate(() => {
    window.benchHanded = null;
    window.benchShown = null;
    window.benchLand = null;
    document.getElementById('files')?.addEventListener(
      'change', () => { window.benchHanded = performance.now(); }, {capture: true, once: true});
    const list = /** @type {HTMLElement} */ (document.getElementById('missions'));
    const watch = new MutationObserver(() => {
      const row = /** @type {HTMLElement | null} */ (list.querySelector('li[data-result]'));
      if (row && window.benchShown === null &&
          (row.dataset.result !== 'ok' || row.querySelectorAll('a.download').length === 2)) {
        window.benchShown = performance.now();
      }
      const image = /** @type {HTMLImageElement | null} */ (list.querySelector('.land img'));
      if (image) {
        watch.disconnect();
        image.decode().then(() => requestAnimationFrame(() => {
          window.benchLand = performance.now();
        }), () => { window.benchLand = -1; });
      } else if (row && row.dataset.result !== 'ok') {
        watch.disconnect();
        window.benchLand = -1;
      }
    });
    watch.observe(list, {childList: true, subtree: true, attributes: true});
  });
  await driver.chooseMissions([file]);
  await driver.rowsDone(1);
  // The land is drawn a moment after the row shows its result.
  await page.waitForFunction(() => window.benchShown !== null && window.benchLand !== null,
                             {polling: 20, timeout: 60000});
  const times = await page.evaluate(() => {
    const [handed, shown, land] = /** @type {number[]} */ ([window.benchHanded, window.benchShown, window.benchLand]);
    return {shown: (shown - handed) / 1000, land: land < 0 ? null : (land - handed) / 1000};
  });
  const [{line}] = await driver.rowsShown();
  return {...times, line};
}

/** @param {string} file */
async function runPage(file) {
  await clearPage();
  return timePage(file);
}

// A fresh floor page each round: Chromium's page process keeps the bytes of the Blobs a page
// made, revoked and collected or not, and a page that made a few of the 511 MiB mission's
// stopped, its process gone.
/** @param {number[]} outputs  the sizes of the two the floor makes */
async function startFloor(outputs) {
  await floor.reload();
  await floor.evaluate((sizes) => {
    window.floorOutputSizes = sizes;
    window.benchHanded = null;
    delete document.body.dataset.done;
    document.getElementById('files')?.addEventListener(
      'change', () => { window.benchHanded = performance.now(); }, {capture: true, once: true});
  }, outputs);
}

/** @param {string} file */
async function timeFloor(file) {
  await floorDriver.chooseMissions([file]);
  await floor.waitForFunction(() => document.body.dataset.done !== undefined,
                              {polling: 20, timeout: 0});
  return floor.evaluate(() => (Number(document.body.dataset.done) - /** @type {number} */ (window.benchHanded)) / 1000);
}

/**
 * @param {string} file
 * @param {number[]} outputs
 */
async function runFloor(file, outputs) {
  await startFloor(outputs);
  return timeFloor(file);
}

/** @type {{page: number[], floor: number[], program: number[], land: number[], line: string | null}[]} */
const results = files.map(() => ({page: [], floor: [], program: [], land: [], line: ''}));
// The memory first, each mission once on each side: a page's first mission of a size is the one
// for which its worker takes memory. Sampling takes a core's few milliseconds every 50, so the
// rounds timed below are not sampled. The growth is from each side's start of the mission,
// after the last one's files were let go.
/** @type {{floor: Awaited<ReturnType<typeof sampled>>, page: Awaited<ReturnType<typeof sampled>>}[]} */
const memory = [];
for (const file of files) {
  const {outputs} = runProgram(file);
  await startFloor(outputs.slice(0, 2));
  const floorMemory = await sampled(floorSide.browser, () => timeFloor(file));
  await clearPage();
  memory.push({floor: floorMemory, page: await sampled(pageSide.browser, () => timePage(file))});
}
for (let round = 0; round < rounds; ++round) {
  for (const [index, file] of files.entries()) {
    const result = results[index];
    const program = runProgram(file);
    const steps = [
      async () => result.floor.push(await runFloor(file, program.outputs.slice(0, 2))),
      async () => {
        const run = await runPage(file);
        result.page.push(run.shown);
        if (run.land !== null) result.land.push(run.land);
        result.line = run.line;
      },
    ];
    if (round % 2 === 1) steps.reverse();
    for (const step of steps) await step();
    result.program.push(program.seconds);
  }
}

/**
 * @param {number[]} a
 * @param {number[]} b
 */
const ratio = (a, b) => (median(a) / median(b)).toFixed(2);
/** @param {number[]} values */
const seconds = (values) => median(values).toFixed(3) + ' s';
const labels = ['typical', '64 MiB', '511 MiB'];
console.log(`${options.label}: opened to ready ${readyTime.toFixed(3)} s (median of ${rounds})`);
for (const [index, file] of files.entries()) {
  const result = results[index];
  const size = fs.statSync(file).size;
  const {page: pageMemory, floor: floorMemory} = memory[index];
  console.log(`${path.basename(file)} (${(size / 1048576).toFixed(1)} MiB): ${result.line}; ` +
              `medians: page ${seconds(result.page)}, floor ${seconds(result.floor)}, ` +
              `program ${seconds(result.program)}` +
              (result.land.length ? `; land drawn ${seconds(result.land)} after the choice` : '') +
              `; page ${result.page.map((s) => s.toFixed(3)).join(' ')}` +
              `; floor ${result.floor.map((s) => s.toFixed(3)).join(' ')}` +
              `; browser memory at the peak ${mib(pageMemory.peak.all)} ` +
              `(+${mib(pageMemory.growth.all)} above the page idle), of which the renderers ` +
              `${mib(pageMemory.peak.renderers)} (+${mib(pageMemory.growth.renderers)}); ` +
              `the floor's +${mib(floorMemory.growth.all)}`);
}
for (const [index, file] of files.entries()) {
  const label = labels[index] ?? path.basename(file);
  console.log(`${options.label}/floor ${label}: ${ratio(results[index].page, results[index].floor)}`);
}
for (const [index, file] of files.entries()) {
  const label = labels[index] ?? path.basename(file);
  console.log(`${options.label}/program ${label}: ${ratio(results[index].page, results[index].program)}`);
}
for (const side of [pageSide, floorSide]) {
  await side.browser.close();
  fs.rmSync(side.profile, {recursive: true, force: true});
}
