// @ts-check
// The page's speed and memory against the browser's floor and the program's, in one run on the
// same files (make bench-web), in each engine given (browsers.mjs: Chromium, Firefox, WebKitGTK):
//
// - with the page loaded and its worker ready (as a user's page is, loaded once for many
//   missions), the time from the mission handed to the page (the file button's change event)
//   until its row shows the result line and the downloads, measured by the page's own clock;
//   the same for the floor (floor_page.html: the same File read as the page reads it, and files
//   of the outputs' sizes made through the sink the page uses in that engine, nothing else), in
//   another browser of the same engine so that its memory is not the page's; and the program's
//   whole run on the same mission (started, repaired, picture written, exited). ROUNDS rounds,
//   the three taken in turn within each, the order changing from round to round; the ratios are
//   of the medians;
// - the time from opening the page to its "Ready", from choosing the typical mission to its land
//   drawn, and from the page's Clear to its new worker ready;
// - the memory of the page's browser processes above the page idle, at the peak while each
//   mission worked, the first time the page took a mission of its size, and the floor's (in
//   rounds of their own, before the timed rounds: sampling costs a core a few milliseconds every
//   50);
// - what the engine gives the page for its outputs (hold_page.html), from file:// and from a
//   server of the bench's own on 127.0.0.1: the Blobs of 4 MiB a worker makes and reads back
//   whole before the browser refuses one (up to 2 GiB), whether it gives private files with
//   synchronous access and whether it keeps a Blob in IndexedDB; and the longest name in bytes
//   of UTF-8 it saves a download under whole (not Chromium's, which its driver saves under ids);
// - with --largest: what the browser still holds 60 s after the page's Clear, above the page
//   idle, after one mission of that size, after four repaired and saved by Download all (with
//   the peak while they are), and after 100 typical missions; in an engine whose memory stays
//   with it after Clear, the same of the floor, which only makes the same files and lets them
//   go, to tell the engine's own store from the page's;
// - a session of --session (500) typical missions in one choice, hard links of one file: the
//   time from the choice to the first and the last row's result, and the frames while they
//   work, as the page's requestAnimationFrame timestamps give them (every engine has them): the
//   longest gap from the change event or one frame to the next, and how many were over 50 and
//   100 ms; where the engine reports long animation frames (Chromium), those from the choice to
//   the last row, the first of which may hold the browser's own handing over of the files;
// - the same session as a browser's first choice, in a browser started for it (three times),
//   and in turn the same of the page of --against (another build of it, such as the one before
//   a change), with the longest frame of each.
//
//   node bench_page.mjs --page missionfix.html --native missionfix --work FOLDER
//                       [--engines chromium,firefox] [--rounds 5] [--label NAME]
//                       [--largest MISSION] [--session COUNT] [--against PAGE]
//                       TYPICAL SIXTY_FOUR_MIB [MISSION...]
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import {parseArgs} from 'node:util';
import {launchBrowser} from './browsers.mjs';
import {PageDriver} from './page_driver.mjs';
import {servePage} from './serve_page.mjs';

const {values: options, positionals} = parseArgs({
  options: {page: {type: 'string'}, native: {type: 'string'}, work: {type: 'string'},
            engines: {type: 'string', default: 'chromium,firefox'},
            rounds: {type: 'string', default: '5'}, label: {type: 'string', default: 'page'},
            largest: {type: 'string'}, session: {type: 'string', default: '500'},
            against: {type: 'string'}},
  allowPositionals: true,
});
/** @param {'page' | 'native' | 'work'} name */
function needed(name) {
  const value = options[name];
  if (!value) throw new Error(`bench_page.mjs: --${name} is needed`);
  return value;
}
const [pageFile, native, work] = [needed('page'), needed('native'), needed('work')];
const largest = options.largest ? path.resolve(options.largest) : null;
const files = [...positionals, ...(largest ? [largest] : [])].map((file) => path.resolve(file));
const rounds = Number(options.rounds);
const sessionCount = Number(options.session);
const against = options.against ?? null;
// A browser's first choice of a session is measured this many times (each in a browser of its
// own), for the page and for the page of --against in turn.
const kFirstChoices = 3;
const floorUrl = new URL('./floor_page.html', import.meta.url).href;
const holdPage = new URL('./hold_page.html', import.meta.url);
const pageUrl = pathToFileURL(path.resolve(pageFile)).href;
// The page works on a 511 MiB mission for a while on a busy machine.
const kRowsTimeout = 600000;
const kHeldAfter = 60000;

/** @typedef {import('./browsers.mjs').DrivenBrowser} DrivenBrowser */
/** @typedef {import('./browsers.mjs').Memory} Memory */

/** @param {number} bytes */
const mib = (bytes) => (bytes / 1048576).toFixed(0) + ' MiB';
/** @param {number} bytes */
const signed = (bytes) => (bytes < 0 ? '-' : '+') + mib(Math.abs(bytes));
/** @param {number[]} values */
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const sleep = (/** @type {number} */ ms) => new Promise((resolve) => setTimeout(resolve, ms));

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
 * The memory of a browser's processes while work() runs, sampled every 50 ms: the peak, and its
 * growth above the memory when it started.
 * @param {DrivenBrowser} browser
 * @param {() => Promise<unknown>} work
 */
async function sampled(browser, work) {
  const idle = browser.memory();
  const peak = {...idle};
  const sample = () => {
    const now = browser.memory();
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

/**
 * The memory once the browser has let go of what it may, collected where the engine can be
 * made to collect.
 * @param {DrivenBrowser} browser
 */
async function settled(browser) {
  await sleep(1000);
  if (browser.collectGarbage) await browser.collectGarbage();
  await sleep(1000);
  return browser.memory();
}

// One engine's page and floor, each in a browser of its own.
class Sides {
  /** @param {string} engine */
  static async start(engine) {
    const page = await launchBrowser(engine);
    const floor = await launchBrowser(engine);
    return new Sides(page, floor);
  }

  /**
   * @param {DrivenBrowser} page
   * @param {DrivenBrowser} floor
   */
  constructor(page, floor) {
    this.page = page;
    this.floor = floor;
    this.pageDriver = new PageDriver(page, {rowsTimeoutMs: kRowsTimeout});
    this.floorDriver = new PageDriver(floor, {rowsTimeoutMs: kRowsTimeout});
    /** @type {string} */
    this.sink = 'blob';
  }

  // The page opened `times` times: the median time from the navigation's start to its Ready,
  // by its clock (its mark missionfix-ready).
  async openPage(times = 1) {
    const ready = [];
    for (let i = 0; i < times; ++i) {
      await this.pageDriver.open(pageUrl);
      ready.push(await this.page.evaluate(() =>
        (performance.getEntriesByName('missionfix-ready')[0]?.startTime ?? NaN) / 1000));
    }
    this.sink = await this.page.evaluate(() => document.documentElement.dataset.outputs ?? 'blob');
    return median(ready);
  }

  // The page's Clear, its worker ended and a new one started, and the time until that is ready
  // (the worker's start answered, through the page's test hook).
  async clearPage() {
    const hasRows = await this.page.evaluate(() => document.querySelectorAll('#missions li').length > 0);
    if (!hasRows) return null;
    return this.page.evaluate(async () => {
      const started = performance.now();
      /** @type {HTMLButtonElement} */ (document.getElementById('clear')).click();
      await window.missionfixTestHook?.page?.core.ready;
      return (performance.now() - started) / 1000;
    });
  }

  /**
   * The page's time for one mission and its land's time.
   * @param {string} file
   */
  async timePage(file) {
    // The page's own clock: when the file button hands it the mission, when the row first shows
    // the result line and, on OK!, both downloads, and when its land is drawn.
    await this.page.evaluate(() => {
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
    await this.pageDriver.chooseMissions([file]);
    await this.pageDriver.rowsDone(1);
    // The land is drawn a moment after the row shows its result.
    await this.page.waitFor(() => window.benchShown !== null && window.benchLand !== null, [],
                            {timeout: 60000});
    const times = await this.page.evaluate(() => {
      const [handed, shown, land] = /** @type {number[]} */ ([window.benchHanded, window.benchShown, window.benchLand]);
      return {shown: (shown - handed) / 1000, land: land < 0 ? null : (land - handed) / 1000};
    });
    const [{line}] = await this.pageDriver.rowsShown();
    return {...times, line};
  }

  /**
   * A fresh floor page for each mission: Chromium's page process keeps the bytes of the Blobs a
   * page made, revoked and collected or not, and a page that made a few of the 511 MiB
   * mission's stopped, its process gone.
   * @param {number[]} outputs  the sizes of the two the floor makes
   */
  async startFloor(outputs) {
    await this.floorDriver.open(floorUrl);
    await this.floor.evaluate((sizes, sink) => {
      window.floorOutputSizes = sizes;
      window.floorSink = sink;
      window.benchHanded = null;
      delete document.body.dataset.done;
      document.getElementById('files')?.addEventListener(
        'change', () => { window.benchHanded = performance.now(); }, {capture: true, once: true});
    }, outputs, this.sink);
  }

  /** @param {string} file */
  async timeFloor(file) {
    await this.floorDriver.chooseMissions([file]);
    await this.floor.waitFor(() => document.body.dataset.done !== undefined, [], {timeout: kRowsTimeout});
    return this.floor.evaluate(() => {
      const done = Number(document.body.dataset.done) - /** @type {number} */ (window.benchHanded);
      delete document.body.dataset.done;
      return done / 1000;
    });
  }

  async close() {
    await this.page.close();
    await this.floor.close();
  }
}

/**
 * One engine's figures.
 * @param {string} engine
 */
async function benchEngine(engine) {
  await benchHolds(engine, `${options.label} ${engine}`);
  const sides = await Sides.start(engine);
  const {page} = sides;
  const readyTime = await sides.openPage(rounds);
  console.log(`${options.label} ${pageFile} (${fs.statSync(pageFile).size} bytes) under ` +
              `${page.name} ${page.version} (${page.executable}), from file://, its outputs in ` +
              `${sides.sink === 'private' ? 'private files' : 'Blobs'}; against floor_page.html ` +
              `through the same and ${native}; ${rounds} rounds`);

  // The memory first, each mission once on each side: a page's first mission of a size is the
  // one for which its worker takes memory. The growth is from each side's start of the mission,
  // after the last one's files were let go.
  const memory = [];
  for (const file of files) {
    const {outputs} = runProgram(file);
    await sides.startFloor(outputs.slice(0, 2));
    const floorMemory = await sampled(sides.floor, () => sides.timeFloor(file));
    await sides.clearPage();
    await settled(page);
    memory.push({floor: floorMemory, page: await sampled(page, () => sides.timePage(file))});
  }

  /** @type {{page: number[], floor: number[], program: number[], land: number[], line: string}[]} */
  const results = files.map(() => ({page: [], floor: [], program: [], land: [], line: ''}));
  /** @type {number[]} */
  const restarts = [];
  for (let round = 0; round < rounds; ++round) {
    for (const [index, file] of files.entries()) {
      if (file === largest && round >= 2) continue;
      const result = results[index];
      const program = runProgram(file);
      const steps = [
        async () => {
          await sides.startFloor(program.outputs.slice(0, 2));
          result.floor.push(await sides.timeFloor(file));
        },
        async () => {
          // The last round's files let go, as a user's Clear lets them go, and collected.
          const restart = await sides.clearPage();
          if (restart !== null) restarts.push(restart);
          if (page.collectGarbage) await page.collectGarbage();
          const run = await sides.timePage(file);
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
  const labels = ['typical', '64 MiB'];
  const labelOf = (/** @type {string} */ file, /** @type {number} */ index) =>
    file === largest ? `${(fs.statSync(file).size / 1048576).toFixed(0)} MiB` : labels[index] ?? path.basename(file);
  const label = `${options.label} ${engine}`;
  console.log(`${label}: opened to ready ${readyTime.toFixed(3)} s (median of ${rounds}); ` +
              `Clear to a new worker ready ${seconds(restarts)} (median of ${restarts.length}, ` +
              `${restarts.map((s) => s.toFixed(3)).join(' ')})`);
  for (const [index, file] of files.entries()) {
    const result = results[index];
    const size = fs.statSync(file).size;
    const {page: pageMemory, floor: floorMemory} = memory[index];
    console.log(`${label}, ${path.basename(file)} (${(size / 1048576).toFixed(1)} MiB): ${result.line}; ` +
                `medians: page ${seconds(result.page)}, floor ${seconds(result.floor)}, ` +
                `program ${seconds(result.program)}` +
                (result.land.length ? `; land drawn ${seconds(result.land)} after the choice` : '') +
                `; page ${result.page.map((s) => s.toFixed(3)).join(' ')}` +
                `; floor ${result.floor.map((s) => s.toFixed(3)).join(' ')}` +
                `; browser memory at the peak ${mib(pageMemory.peak.all)} ` +
                `(${signed(pageMemory.growth.all)} above the page idle)` +
                (pageMemory.peak.renderers ? `, of which the renderers ${mib(pageMemory.peak.renderers)} ` +
                                             `(${signed(pageMemory.growth.renderers)})` : '') +
                `; the floor's ${signed(floorMemory.growth.all)}`);
  }
  for (const [index, file] of files.entries()) {
    console.log(`${label}: page/floor ${labelOf(file, index)}: ${ratio(results[index].page, results[index].floor)}`);
  }
  for (const [index, file] of files.entries()) {
    console.log(`${label}: page/program ${labelOf(file, index)}: ${ratio(results[index].page, results[index].program)}`);
  }
  if (largest) {
    const size = mib(fs.statSync(largest).size);
    await benchHeldAfterClear(sides, label, {mission: largest, count: 1, downloadAll: false, what: `one mission of ${size}`});
    await benchHeldAfterClear(sides, label, {mission: largest, count: 4, downloadAll: true, what: `four missions of ${size}`});
    await benchHeldAfterClear(sides, label, {mission: files[0], count: 100, downloadAll: false, what: '100 typical missions'});
  }
  if (sessionCount > 0) await benchHundreds(sides, label, files[0]);
  await sides.close();
  if (sessionCount > 0) await benchFirstChoice(engine, label, files[0]);
}

/**
 * The missions of a session of hundreds: `sessionCount` hard links of the typical mission under
 * names of their own, in a folder of their own.
 * @param {string} typical
 */
function sessionMissions(typical) {
  const folder = fs.mkdtempSync(path.join(work, 'session-'));
  const paths = Array.from({length: sessionCount}, (_, i) => {
    const file = path.join(folder, `mission-${String(i + 1).padStart(3, '0')}.dat`);
    fs.linkSync(typical, file);
    return file;
  });
  return {folder, paths};
}

/**
 * What the page's clock and its frames showed of a session of missions in one choice: the page
 * (opened afresh at `url`) handed `paths` through its file button. The time from the change
 * event to the first and the last row's result (rows counted as their result is set, one record
 * each, so that counting costs the page nothing per row), and the frames: the gaps between
 * requestAnimationFrame's timestamps from the choice to the last row, and Chromium's long
 * animation frames (a PerformanceObserver of 'long-animation-frame', where the engine has one).
 * @param {DrivenBrowser} page
 * @param {PageDriver} driver
 * @param {string} url
 * @param {string[]} paths
 */
async function sessionFrames(page, driver, url, paths) {
  await driver.open(url);
  await settled(page);
  await page.evaluate((count) => {
    /** @type {NonNullable<Window['benchSession']>} */
    const session = {count, handed: null, first: null, last: null, gaps: [], longAnimationFrames: null};
    window.benchSession = session;
    document.getElementById('files')?.addEventListener('change', () => {
      const handed = performance.now();
      session.handed = handed;
      // From the choice itself: the page's handling of the change event is in the first gap.
      let before = handed;
      const frame = (/** @type {number} */ at) => {
        session.gaps.push([at - handed, at - before]);
        before = at;
        if (session.last === null) requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    }, {capture: true, once: true});
    let results = 0;
    new MutationObserver((records) => {
      for (const record of records) {
        if (record.oldValue !== null || !(record.target instanceof HTMLLIElement)) continue;
        ++results;
        if (results === 1) session.first = performance.now();
        if (results === count) session.last = performance.now();
      }
    }).observe(/** @type {HTMLElement} */ (document.getElementById('missions')),
               {subtree: true, attributeFilter: ['data-result'], attributeOldValue: true});
    if (PerformanceObserver.supportedEntryTypes.includes('long-animation-frame')) {
      /** @type {{start: number, duration: number}[]} */
      const frames = [];
      session.longAnimationFrames = frames;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) frames.push({start: entry.startTime, duration: entry.duration});
      }).observe({type: 'long-animation-frame', buffered: false});
    }
  }, paths.length);
  await driver.chooseMissions(paths);
  await page.waitFor(() => window.benchSession?.last !== null, [], {timeout: kRowsTimeout});
  // A frame more, for the last row's own.
  await sleep(500);
  const session = /** @type {NonNullable<Window['benchSession']>} */ (
    await page.evaluate(() => window.benchSession));
  const memory = page.memory();
  const lines = (await driver.rowsShown()).map((row) => row.line);
  const [handed, first, last] = [session.handed, session.first, session.last].map(Number);
  const gaps = session.gaps.map(([, gap]) => gap);
  const longest = Math.max(...gaps);
  // The long animation frames from the choice to the last row: the first may have begun before
  // the change event, with the browser's own handing over of the files chosen.
  const animation = session.longAnimationFrames?.filter((frame) =>
    frame.start + frame.duration >= handed && frame.start <= last) ?? null;
  return {count: paths.length, ok: lines.filter((line) => line === 'OK!').length, handed, first,
          last, gaps, longest, longestAt: session.gaps[gaps.indexOf(longest)][0], animation, memory};
}

/**
 * A session's figures in words.
 * @param {DrivenBrowser} page
 * @param {Awaited<ReturnType<typeof sessionFrames>>} frames
 */
function sessionWords(page, {count, ok, handed, first, last, gaps, longest, longestAt, animation, memory}) {
  const over = (/** @type {number} */ ms) => gaps.filter((gap) => gap > ms).length;
  const longestAnimation = animation && animation.length > 0 ?
    animation.reduce((a, b) => (b.duration > a.duration ? b : a)) : null;
  return `${count} typical missions in one choice (${ok} OK!): the last row's ` +
         `result ${((last - handed) / 1000).toFixed(2)} s after the choice, the first's ` +
         `${((first - handed) / 1000).toFixed(3)} s, ${((last - first) / (count - 1) / 1000).toFixed(3)} s ` +
         `a mission after it; frames by requestAnimationFrame: ${gaps.length}, the longest ` +
         `${longest.toFixed(0)} ms (ending ${(longestAt / 1000).toFixed(2)} s after the choice), median ${median(gaps).toFixed(1)} ms, ${over(50)} over 50 ms, ` +
         `${over(100)} over 100 ms` +
         (animation ? `; long animation frames (over 50 ms): ${animation.length}` +
                      (longestAnimation ? `, the longest ${longestAnimation.duration.toFixed(0)} ms, begun ` +
                                          `${Math.abs(longestAnimation.start - handed).toFixed(0)} ms ` +
                                          `${longestAnimation.start < handed ? 'before' : 'after'} the choice` : '') :
                      `; ${page.name} reports no long animation frames`) +
         `; the browser's memory then ${mib(memory.all)}`;
}

/**
 * A session of hundreds in the page's browser, which has repaired missions before, in a page
 * opened afresh.
 * @param {Sides} sides
 * @param {string} label
 * @param {string} typical
 */
async function benchHundreds(sides, label, typical) {
  const {folder, paths} = sessionMissions(typical);
  await sides.clearPage();
  const frames = await sessionFrames(sides.page, sides.pageDriver, pageUrl, paths);
  console.log(`${label}, ${sessionWords(sides.page, frames)}`);
  await sides.clearPage();
  fs.rmSync(folder, {recursive: true, force: true});
}

/**
 * The same session as a browser's first choice: each time in a browser of the engine started
 * for it, whose page has drawn nothing but itself, so that what the engine does the first time
 * it draws a list (WebKitGTK sets up its painting and compositing for each new kind of drawing
 * then) is in the frames; kFirstChoices times, taking turns with the page of --against where
 * given (another build of the page, such as the one before a change).
 * @param {string} engine
 * @param {string} label
 * @param {string} typical
 */
async function benchFirstChoice(engine, label, typical) {
  const {folder, paths} = sessionMissions(typical);
  /** @param {string} name */
  const sideOf = (name) => ({name, url: pathToFileURL(path.resolve(name)).href,
                             longest: /** @type {number[]} */ ([]), last: /** @type {number[]} */ ([])});
  const pages = [sideOf(pageFile), ...(against ? [sideOf(against)] : [])];
  for (let round = 0; round < kFirstChoices; ++round) {
    for (const side of round % 2 === 0 ? pages : [...pages].reverse()) {
      const page = await launchBrowser(engine);
      try {
        const frames = await sessionFrames(page, new PageDriver(page, {rowsTimeoutMs: kRowsTimeout}),
                                           side.url, paths);
        side.longest.push(frames.longest);
        side.last.push((frames.last - frames.handed) / 1000);
        console.log(`${label}, a browser's first choice, ${side.name}: ${sessionWords(page, frames)}`);
      } finally {
        await page.close();
      }
    }
  }
  for (const side of pages) {
    console.log(`${label}, a browser's first choice of ${sessionCount}, medians: the longest frame ` +
                `${median(side.longest).toFixed(0)} ms (${side.longest.map((ms) => ms.toFixed(0)).join(' ')}), ` +
                `the last row's result ${median(side.last).toFixed(2)} s after the choice ` +
                `(${side.last.map((s) => s.toFixed(2)).join(' ')}); ${side.name}`);
  }
  fs.rmSync(folder, {recursive: true, force: true});
}

/**
 * What the engine gives the page for its outputs, from file:// and from a server: the Blobs it
 * holds and reads back, its private files, its IndexedDB's Blobs; and the longest name it saves
 * a download under whole, from 236 bytes up to the first it does not.
 * @param {string} engine
 * @param {string} label
 */
async function benchHolds(engine, label) {
  const browser = await launchBrowser(engine);
  const server = await servePage(holdPage.pathname);
  try {
    for (const [from, url] of [['file://', holdPage.href], ['127.0.0.1', server.url]]) {
      await browser.open(url);
      const held = await browser.evaluate((cap) => window.holdBlobs?.(cap), 2048 * 1048576);
      console.log(`${label}, what it holds from ${from}: ` + (held && !('error' in held) ?
        `Blobs of 4 MiB made and read back in a worker: ${mib(held.held)}` +
        (held.refused ? `, the next one refused (${held.refused})` : ' (as far as the bench goes)') +
        `; private files with synchronous access: ${held.privateFiles}; a Blob kept in IndexedDB: ${held.storesBlobs}` :
        `no answer (${held?.error})`));
    }
    if (engine === 'chromium') {
      // Its driver saves downloads under their ids (browsers.mjs), whatever the link names.
      console.log(`${label}: the longest name saved whole: not measured here, where downloads are saved under ids`);
      return;
    }
    await browser.open(holdPage.href);
    const size = 65536;
    let longest = 0;
    let beyond = '';
    for (let bytes = 236; bytes <= 255; ++bytes) {
      const name = `${'n'.repeat(bytes - 4)}.bin`;
      await browser.evaluate((n, s) => window.holdLink?.(n, s), name, size);
      const got = await browser.download('#hold-link').catch(() => null);
      if (got && got.name === name && got.bytes?.length === size) {
        longest = bytes;
        continue;
      }
      beyond = !got ? 'not saved' : got.bytes === null ? 'cancelled' :
        `saved as ${Buffer.byteLength(got.name)} bytes of name, ${got.bytes.length} of ${size} bytes`;
      break;
    }
    console.log(`${label}: the longest name saved whole: ${longest} bytes of UTF-8` +
                (beyond ? `; at ${longest + 1}: ${beyond}` : ' (as far as the bench goes)'));
  } finally {
    await browser.close();
    await server.close();
  }
}

/**
 * Missions repaired in one choice (with Download all, where asked), then Clear: the peak above
 * the page idle, and what is still held 60 s later. Where that stays high, the floor makes the
 * same files as many times and lets them go (and saves a download of the zip's size, where
 * there was one), to show what the engine keeps of files it was given and let go, whatever the
 * page.
 * @param {Sides} sides
 * @param {string} label
 * @param {{mission: string, count: number, downloadAll: boolean, what: string}} session
 */
async function benchHeldAfterClear(sides, label, {mission, count, downloadAll, what}) {
  const {page} = sides;
  const folder = fs.mkdtempSync(path.join(work, 'held-'));
  const paths = Array.from({length: count}, (_, i) => {
    const file = path.join(folder, `mission-${String(i + 1).padStart(3, '0')}.dat`);
    fs.linkSync(mission, file);
    return file;
  });
  await sides.clearPage();
  await sides.pageDriver.open(pageUrl);
  const idle = await settled(page);
  /** @type {{name: string, size: number} | null} */
  let zip = null;
  const session = await sampled(page, async () => {
    await sides.pageDriver.chooseMissions(paths);
    await sides.pageDriver.rowsDone(paths.length);
    if (downloadAll) zip = await page.saveDownload('#download-all', 0, kRowsTimeout);
  });
  const lines = (await sides.pageDriver.rowsShown()).map((row) => row.line);
  const ok = lines.filter((line) => line === 'OK!').length;
  await page.evaluate(() => /** @type {HTMLButtonElement} */ (document.getElementById('clear')).click());
  await sleep(kHeldAfter);
  const after = await settled(page);
  const saved = /** @type {{name: string, size: number} | null} */ (zip);
  console.log(`${label}, ${what} (${ok} of ${count} OK!)` +
              (downloadAll ? ` and Download all (${saved ? `${saved.name}, ${mib(saved.size)}` : 'not saved'})` : '') +
              `: memory at the peak ${mib(session.peak.all)} (${signed(session.growth.all)} above the ` +
              `page idle, ${mib(idle.all)}); ${kHeldAfter / 1000} s after Clear ` +
              `${mib(after.all)} (${signed(after.all - idle.all)} above the page idle)`);
  if (after.all - idle.all > 100 * 1048576) {
    const {outputs} = runProgram(mission);
    await sides.startFloor(outputs.slice(0, 2));
    const floorIdle = await settled(sides.floor);
    for (let n = 0; n < count; ++n) await sides.timeFloor(mission);
    await sides.floor.evaluate(() => window.floorClear?.());
    await sleep(kHeldAfter);
    const floorFiles = await settled(sides.floor);
    let savedWords = '';
    if (saved) {
      // At most 1 GiB: WebKitGTK saved no download of a Blob of 2 GiB made of views in ten minutes.
      await sides.floor.evaluate((size) => window.floorMakeDownload?.(size), Math.min(saved.size, 1024 * 1048576));
      const floorSaved = await sides.floor.saveDownload('#floor-download', 0, kRowsTimeout);
      await sides.floor.evaluate(() => window.floorClear?.());
      await sleep(kHeldAfter);
      const floorAfter = await settled(sides.floor);
      savedWords = `; then saves a download of ${floorSaved ? mib(floorSaved.size) : 'nothing'} and lets it ` +
                   `go: ${kHeldAfter / 1000} s after, ${signed(floorAfter.all - floorIdle.all)}`;
    }
    console.log(`${label}, the floor, which only makes the same files ${count} times and lets them ` +
                `go: ${kHeldAfter / 1000} s after, ${signed(floorFiles.all - floorIdle.all)} above its idle${savedWords}`);
  }
  fs.rmSync(folder, {recursive: true, force: true});
}

for (const engine of (options.engines ?? '').split(',').filter(Boolean)) await benchEngine(engine);
