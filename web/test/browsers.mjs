// @ts-check
// Starts one of three browser engines with a fresh profile (or, in Chromium and Firefox, one the
// caller keeps from one start to the next) and drives a page in it behind one small interface,
// for the page's tests and benchmarks:
//
//   chromium  Debian's chromium, headless, through puppeteer-core over the DevTools protocol
//   firefox   Debian's firefox-esr, headless, through puppeteer-core over WebDriver BiDi
//   webkit    WebKitGTK's MiniBrowser under an Xvfb of its own, through WebKitWebDriver
//             (classic W3C WebDriver over HTTP on 127.0.0.1, spoken here with fetch)
//
//   const browser = await launchBrowser('firefox', {viewport: {width: 1280, height: 900}});
//   const app = await launchBrowser('chromium', {pipe: true, home: folder})   Chromium over a pipe,
//                             whose DevTools protocol offers the PWA domain (install an app, open
//                             files with it), with HOME (where it puts an app's desktop entry and
//                             the file types it opens) set to folder
//   const again = await launchBrowser('firefox', {profile: folder})   the profile in folder, the
//                             caller's, which close() leaves: started on it again, the browser
//                             is the one restarted (profileNotKept(engine) says where it cannot)
//   browser.engine, browser.name, browser.version, browser.executable
//   browser.reports    what the engine tells the test: {requests, console, workers} as text
//   await browser.open(url)                 navigates and waits for the load
//   await browser.reload()
//   await browser.chooseFiles(selector, paths)    through an <input type=file>
//   await browser.evaluate(fn, ...args)     runs fn in the page; args and result are JSON
//   await browser.waitFor(fn, args, {timeout})    until fn(...args) is truthy in the page
//   await browser.click(selector, index)    the index-th element matching selector
//   await browser.press(selector, key, index)     a key ('Enter') on a focused element
//   await browser.download(selector, index) clicks a download link: {name, bytes} or null
//   await browser.saveDownload(selector, index, timeoutMs)   the same, only waited for and
//                             measured, not read: {name, size} or null (large files, the bench)
//   await browser.accessibleAs(selector, index, {role, name})   whether the element is in the
//                             engine's accessibility tree with that role and name
//   browser.dropFiles         null, or (selector, paths) => drops files and folders from the
//                             disk on the element, as a user's drag does (Chromium)
//   browser.memory()          the resident memory of the browser's processes, in bytes:
//                             {all, renderers} (renderers: Chromium's page processes)
//   browser.collectGarbage    null, or () => collects the garbage of the page and its workers
//   browser.emulate           null, or ({colorScheme, touch}) => the page as a dark or light
//                             scheme and a touch screen give it (Chromium)
//   browser.scripts           null, or (enabled) => JavaScript turned off or on for the pages
//                             opened from then on, as a user's setting does (Chromium)
//   browser.leaveAsks         null, or () => whether the browser asks before the page is left
//                             (the page's own reload, beforeunload): a question is answered
//                             "stay", a page that does not ask is reloaded (Chromium, Firefox)
//   browser.devtools          null, or (Chromium) the DevTools protocol: {send(method, params)} of
//                             the browser itself, sendToPage(method, params) of the driven page,
//                             and drive(url), which makes the newest page at url (a window the
//                             browser opened, such as an app's) the driven one
//   await browser.setViewport({width, height, deviceScaleFactor})
//   await browser.screenshot(file)          PNG of the page (WebKit: of the window's view)
//   await browser.messages()  console errors and warnings, uncaught exceptions so far:
//                             [{kind: 'error' | 'warning' | 'exception', text}]
//   browser.requests          every address the engine reported the page asking for
//   await browser.close()
//
//   const driven = drivePage(page)   a puppeteer page of the caller's own (a Chromium it started
//                             with startChromium) behind the calls above on the page: open,
//                             reload, chooseFiles, evaluate, waitFor, click, press, setViewport,
//                             accessibleAs, screenshot (what page_driver.mjs uses)
//
// A page that asks before it is left is left without the question whenever the test opens or
// reloads a page, as WebDriver's own navigation does (WebKit's here leaves it so).
//
// Downloads are saved into a folder of the browser's own and read from there: Chromium's under
// their ids (the DevTools protocol names them), Firefox's and WebKit's under the name the link
// gives, set through Firefox's preferences and, for GTK, the XDG download folder of the HOME
// the browser is given.
//
// The interface's types are DrivenPage and DrivenBrowser below.
import {execFileSync, spawn} from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

/**
 * @typedef {{width: number, height: number, deviceScaleFactor?: number}} Viewport
 * @typedef {{kind: 'error' | 'warning' | 'exception', text: string}} Message
 * @typedef {{all: number, renderers: number}} Memory
 * @typedef {{name: string, bytes: Buffer | null}} Download  bytes: null for a download cancelled
 * @typedef {{requests: string, console: string, workers: boolean}} Reports
 *
 * The interface's calls on the page itself: what page_driver.mjs needs.
 * @typedef {object} DrivenPage
 * @property {(url: string) => Promise<void>} open
 * @property {() => Promise<void>} reload
 * @property {(selector: string, paths: string[]) => Promise<void>} chooseFiles
 * @property {<A extends unknown[], R>(fn: (...args: A) => R, ...args: A) => Promise<Awaited<R>>} evaluate
 * @property {<A extends unknown[]>(fn: (...args: A) => unknown, args?: A,
 *                                  options?: {timeout?: number}) => Promise<void>} waitFor
 * @property {(selector: string, index?: number) => Promise<void>} click
 * @property {(selector: string, key: string, index?: number) => Promise<void>} press
 * @property {(viewport: Viewport) => Promise<void>} setViewport
 * @property {(selector: string, index: number,
 *             as: {role: string, name: string}) => Promise<boolean>} accessibleAs
 * @property {(file: string, options?: {whole?: boolean}) => Promise<void>} screenshot  the whole
 *   page (whole, by default) or what the window shows; WebKit's is always the window's
 *
 * A browser of launchBrowser: the page, and what the engine tells of it.
 * @typedef {object} BrowserSide
 * @property {string} engine
 * @property {string} name
 * @property {string} version
 * @property {string} executable
 * @property {Reports} reports
 * @property {string[]} requests
 * @property {(selector: string, index?: number) => Promise<Download | null>} download
 * @property {(selector: string, index: number, timeoutMs: number) =>
 *             Promise<{name: string, size: number} | null>} saveDownload
 * @property {((selector: string, paths: string[]) => Promise<void>) | null} dropFiles
 * @property {() => Memory} memory
 * @property {(() => Promise<void>) | null} collectGarbage
 * @property {((as: {colorScheme?: 'light' | 'dark', touch?: boolean}) => Promise<void>) | null} emulate
 * @property {((enabled: boolean) => Promise<void>) | null} scripts
 * @property {(() => Promise<boolean>) | null} leaveAsks
 * @property {DevTools | null} devtools
 * @property {() => Promise<Message[]>} messages
 * @property {() => Promise<void>} close
 * @typedef {DrivenPage & BrowserSide} DrivenBrowser
 *
 * Chromium's DevTools protocol, for what the interface has no call of its own for.
 * @typedef {object} DevTools
 * @property {(method: string, params?: object) => Promise<any>} send  of the browser itself
 * @property {(method: string, params?: object) => Promise<any>} sendToPage  of the driven page
 * @property {(url: string, timeoutMs?: number) => Promise<void>} drive
 *
 * What WebKit's browser keeps beside the interface: the messages its hook read, and its own
 * calls.
 * @typedef {object} WebKitOwn
 * @property {Message[]} collected
 * @property {() => Promise<void>} installHook
 * @property {() => Promise<void>} readHook
 * @property {() => Promise<void>} keepViewport
 * @property {(selector: string, index: number) => Promise<string>} element
 */

export const engines = ['chromium', 'firefox', 'webkit'];

const chromiumFlags = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
                       '--no-first-run', '--disable-background-networking',
                       '--disable-component-update', '--disable-sync'];
const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

/** @param {string} engine */
export function executableOf(engine) {
  /** @type {Record<string, string>} */
  const executables = {
    chromium: process.env.CHROMIUM || '/usr/bin/chromium',
    firefox: process.env.FIREFOX || '/usr/bin/firefox-esr',
    webkit: process.env.MINIBROWSER || miniBrowser,
  };
  return executables[engine];
}

/**
 * Debian's Chromium, headless under puppeteer, as every script of the page's starts it, with a
 * profile of its own in the folder `profile`; over a pipe instead of a websocket where asked, and
 * with the HOME given (and its XDG folders in it: an installed app's desktop entry and the file
 * types it opens go there).
 * @param {string} profile
 * @param {{protocolTimeout?: number, pipe?: boolean, home?: string}} [options]
 */
export function startChromium(profile, {protocolTimeout = 60000, pipe = false, home} = {}) {
  return puppeteer.launch({protocolTimeout, executablePath: executableOf('chromium'),
                           headless: true, userDataDir: profile, args: chromiumFlags, pipe,
                           env: home ? {...process.env, HOME: home, XDG_DATA_HOME: path.join(home, '.local', 'share'),
                                        XDG_CONFIG_HOME: path.join(home, '.config'),
                                        XDG_CACHE_HOME: path.join(home, '.cache')} : process.env});
}

/**
 * Why the engine's browser cannot be started again on the profile it had, or null where it can
 * (launchBrowser's profile).
 * @param {string} engine
 */
export function profileNotKept(engine) {
  return engine === 'webkit' ? 'MiniBrowser under WebKitWebDriver (--automation) keeps the sites\' data in ' +
                               'memory only: a browser started again has none of the last one\'s' : null;
}

/**
 * proxy (WebKit only): host:port of an http proxy that every request of the browser is sent to;
 * pipe and home (Chromium only): its DevTools protocol over a pipe, and the HOME it is given;
 * profile (Chromium and Firefox): the folder of the browser's profile, the caller's to keep.
 * @param {string} engine
 * @param {{viewport?: Viewport, proxy?: string, pipe?: boolean, home?: string, profile?: string}} [options]
 * @returns {Promise<DrivenBrowser>}
 */
export async function launchBrowser(engine, {viewport = {width: 1280, height: 900}, proxy, pipe, home, profile} = {}) {
  const notKept = profileNotKept(engine);
  if (profile && notKept) throw new Error(`${engine}: no profile of the caller's: ${notKept}`);
  if (engine === 'chromium') return launchChromium(viewport, {pipe, home, profile});
  if (engine === 'firefox') return launchFirefox(viewport, profile);
  if (engine === 'webkit') return launchWebKit(viewport, proxy);
  throw new Error(`no engine ${engine}: one of ${engines.join(', ')}`);
}

/** @param {number} ms */
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * A message as the test shows it: a data: address (the page's WebAssembly is one) cut short.
 * @param {unknown} text
 */
const shortened = (text) => String(text).replace(/(data:[^,'"\s]*,)[^'"\s]{40,}/g, '$1…');

/** @param {string} what */
function temporaryFolder(what) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `missionfix-${what}-`));
}

/**
 * A download saved under its own name into folder, complete: present, no partial file beside
 * it (Firefox's .part, WebKit's .wkdownload) and of the same size twice in a row. The folder is
 * emptied before each click, so the one file there is the download.
 * @param {string} folder
 * @param {number} timeoutMs
 * @returns {Promise<Download | null>}
 */
async function savedDownload(folder, timeoutMs) {
  const saved = await savedFile(folder, timeoutMs);
  if (!saved) return null;
  const bytes = fs.readFileSync(saved.file);
  fs.rmSync(saved.file);
  return {name: saved.name, bytes};
}

/**
 * The same, measured and removed, not read.
 * @param {string} folder
 * @param {number} timeoutMs
 * @returns {Promise<{name: string, size: number} | null>}
 */
async function savedSize(folder, timeoutMs) {
  const saved = await savedFile(folder, timeoutMs);
  if (!saved) return null;
  fs.rmSync(saved.file);
  return {name: saved.name, size: saved.size};
}

/**
 * The one download saved into folder (savedDownload says when it is complete).
 * @param {string} folder
 * @param {number} timeoutMs
 * @returns {Promise<{name: string, file: string, size: number} | null>}
 */
async function savedFile(folder, timeoutMs) {
  const until = Date.now() + timeoutMs;
  /** @type {{name: string, size: number} | null} */
  let last = null;
  while (Date.now() < until) {
    const entries = fs.readdirSync(folder);
    const partial = entries.some((e) => e.endsWith('.part') || e.endsWith('.wkdownload'));
    const done = entries.filter((e) => !e.endsWith('.part') && !e.endsWith('.wkdownload'));
    if (!partial && done.length === 1) {
      const file = path.join(folder, done[0]);
      const size = fs.statSync(file).size;
      if (last && last.name === done[0] && last.size === size) return {name: done[0], file, size};
      last = {name: done[0], size};
    }
    await sleep(100);
  }
  return null;
}

/** @param {string} folder */
function emptyFolder(folder) {
  for (const entry of fs.readdirSync(folder)) fs.rmSync(path.join(folder, entry), {recursive: true});
}

// The resident memory of the processes started from root, summed, in bytes: all of them, and
// Chromium's renderers alone (the page and its worker run in one; the browser's own process
// keeps the Blobs the page makes). Read from /proc, not by starting ps: the bench samples it
// every 50 ms while the page works, and ps took a core's 25 ms each time.
/**
 * @param {number} root
 * @returns {Memory}
 */
export function processMemory(root) {
  const parents = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(name)) continue;
    const stat = readProcFile(name, 'stat');
    // pid (command) state ppid ...: the command may hold spaces and parentheses.
    if (stat !== null) parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
  }
  const family = new Set([root]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, ppid] of parents) {
      if (family.has(ppid) && !family.has(pid)) {
        family.add(pid);
        grown = true;
      }
    }
  }
  const memory = {all: 0, renderers: 0};
  for (const pid of family) {
    const rss = /^VmRSS:\s+([0-9]+) kB$/m.exec(readProcFile(pid, 'status') ?? '');
    if (!rss) continue;
    const bytes = Number(rss[1]) * 1024;
    memory.all += bytes;
    // Chromium rewrites its processes' command lines into one string with spaces.
    if ((readProcFile(pid, 'cmdline') ?? '').split(/[\0 ]/).includes('--type=renderer')) memory.renderers += bytes;
  }
  return memory;
}

/**
 * A file of /proc/PID, or null for a process that has ended.
 * @param {number | string} pid
 * @param {string} file
 */
function readProcFile(pid, file) {
  try {
    return fs.readFileSync(`/proc/${pid}/${file}`, 'latin1');
  } catch (error) {
    return null;
  }
}

/**
 * Collects the garbage of a Chromium page (puppeteer's) and its workers.
 * @param {import('puppeteer-core').Page} page
 */
export async function collectGarbageOf(page) {
  const sessions = [await page.createCDPSession(), ...page.workers().map((w) => w.client)];
  for (const session of sessions) await session.send('HeapProfiler.collectGarbage');
  await sessions[0].detach();
}

/**
 * An ARIA query's quoted value.
 * @param {string} text
 */
const ariaValue = (text) => '"' + String(text).replace(/["\\]/g, '\\$&') + '"';

/**
 * The element scrolled into sight and drawn before it is clicked or given a key, as a user
 * scrolls to what they act on: the page's compact list does not lay out the rows out of sight
 * (content-visibility), so a driver's check that an element can be clicked, made in the same
 * task as its own scroll, finds no box.
 * @param {string} selector
 * @param {number} index
 */
function revealInPage(selector, index) {
  return new Promise((resolve) => {
    // The row, whose box stands for it while it is out of sight, rather than the element, which
    // has none then; then frames until the element has a box of its own, for a second at most.
    const element = document.querySelectorAll(selector)[index];
    (element?.closest('li') ?? element)?.scrollIntoView({block: 'center'});
    let frames = 0;
    const drawn = () => {
      const box = element?.getBoundingClientRect();
      if (!element || (box && box.width > 0 && box.height > 0 && box.top >= 0 && box.bottom <= innerHeight) ||
          ++frames > 60) {
        resolve(undefined);
        return;
      }
      if (frames % 10 === 0) element.scrollIntoView({block: 'center'});
      requestAnimationFrame(drawn);
    };
    requestAnimationFrame(() => requestAnimationFrame(drawn));
  });
}

// A puppeteer page behind the interface's calls on the page itself: what page_driver.mjs needs,
// for a script that starts Chromium on its own (the worker's fault tests, the bench) through
// drivePage, and the base of the two puppeteer engines' browsers.
/** @implements {DrivenPage} */
class PuppeteerPage {
  /** @param {import('puppeteer-core').Page} page */
  constructor(page) {
    this.page = page;
    /** @type {((dialog: import('puppeteer-core').Dialog) => void) | null} */
    this.dialogTaken = null;
    this.answerLeaving(page);
  }

  /**
   * The browser's question before the page is left: answered "leave", unless taken here; for
   * each page driven (an app's window the test drives later too).
   * @param {import('puppeteer-core').Page} page
   */
  answerLeaving(page) {
    page.on('dialog', (dialog) => {
      if (this.dialogTaken) this.dialogTaken(dialog);
      else if (dialog.type() === 'beforeunload') dialog.accept().catch(() => {});
    });
  }

  /** @param {string} url */
  async open(url) {
    await this.page.goto(url, {waitUntil: 'load'});
  }

  async reload() {
    await this.page.reload({waitUntil: 'load'});
  }

  /**
   * @param {string} selector
   * @param {string[]} paths
   */
  async chooseFiles(selector, paths) {
    const input = /** @type {import('puppeteer-core').ElementHandle<HTMLInputElement> | null} */ (
      await this.page.$(selector));
    if (!input) throw new Error(`no element ${selector}`);
    await input.uploadFile(...paths);
  }

  /**
   * @template {unknown[]} A
   * @template R
   * @param {(...args: A) => R} fn
   * @param {A} args
   * @returns {Promise<Awaited<R>>}
   */
  async evaluate(fn, ...args) {
    return /** @type {Awaited<R>} */ (await this.page.evaluate(/** @type {(...args: unknown[]) => R} */ (fn), ...args));
  }

  /**
   * @template {unknown[]} A
   * @param {(...args: A) => unknown} fn
   * @param {A} [args]
   * @param {{timeout?: number}} [options]
   */
  async waitFor(fn, args, {timeout = 30000} = {}) {
    await this.page.waitForFunction(/** @type {(...args: unknown[]) => unknown} */ (fn), {timeout, polling: 50},
                                    ...(args ?? []));
  }

  /**
   * @param {string} selector
   * @param {number} index
   */
  async element(selector, index) {
    const all = await this.page.$$(selector);
    if (!all[index]) throw new Error(`no element ${index} of ${selector}`);
    return all[index];
  }

  /**
   * @param {string} selector
   * @param {number} [index]
   */
  async click(selector, index = 0) {
    await this.page.evaluate(revealInPage, selector, index);
    await (await this.element(selector, index)).click();
  }

  /**
   * @param {string} selector
   * @param {string} key
   * @param {number} [index]
   */
  async press(selector, key, index = 0) {
    await this.page.evaluate(revealInPage, selector, index);
    await (await this.element(selector, index)).press(/** @type {import('puppeteer-core').KeyInput} */ (key));
  }

  /** @param {Viewport} viewport */
  async setViewport({width, height, deviceScaleFactor = 1}) {
    await this.page.setViewport({width, height, deviceScaleFactor});
  }

  /**
   * Asked of the engine's accessibility tree through puppeteer's ARIA query (Chromium: the
   * DevTools protocol's; Firefox: WebDriver BiDi's accessibility locator).
   * @param {string} selector
   * @param {number} index
   * @param {{role: string, name: string}} as
   */
  async accessibleAs(selector, index, {role, name}) {
    const target = await this.element(selector, index);
    const found = await this.page.$$(`::-p-aria([name=${ariaValue(name)}][role=${ariaValue(role)}])`);
    for (const handle of found) {
      if (await handle.evaluate((a, b) => a === b, target)) return true;
    }
    return false;
  }

  /**
   * @param {string} file
   * @param {{whole?: boolean}} [options]
   */
  async screenshot(file, {whole = true} = {}) {
    await this.page.screenshot({path: file, fullPage: whole});
  }
}

/**
 * A puppeteer page of the caller's own, driven through the interface's calls on the page.
 * @param {import('puppeteer-core').Page} page
 * @returns {DrivenPage}
 */
export function drivePage(page) {
  return new PuppeteerPage(page);
}

// What the two puppeteer engines share: the page, its console and requests, files, clicks.
/** @implements {DrivenBrowser} */
class PuppeteerBrowser extends PuppeteerPage {
  /**
   * @param {string} engine
   * @param {import('puppeteer-core').Browser} browser
   * @param {import('puppeteer-core').Page} page
   * @param {string[]} folders  the browser's own, removed when it is closed
   */
  constructor(engine, browser, page, folders) {
    super(page);
    this.engine = engine;
    this.browser = browser;
    this.folders = folders;
    // What the engine's launcher tells, and the calls it gives where the engine has them.
    this.name = '';
    this.version = '';
    this.executable = '';
    /** @type {Reports} */
    this.reports = {requests: '', console: '', workers: false};
    /** @type {DrivenBrowser['download']} */
    this.download = () => Promise.reject(new Error(`${engine}: no downloads here`));
    /** @type {DrivenBrowser['saveDownload']} */
    this.saveDownload = () => Promise.reject(new Error(`${engine}: no downloads here`));
    /** @type {DrivenBrowser['dropFiles']} */
    this.dropFiles = null;
    /** @type {DrivenBrowser['collectGarbage']} */
    this.collectGarbage = null;
    /** @type {DrivenBrowser['emulate']} */
    this.emulate = null;
    /** @type {DrivenBrowser['scripts']} */
    this.scripts = null;
    /** @type {DrivenBrowser['leaveAsks']} */
    this.leaveAsks = () => this.leavingAsks();
    /** @type {DrivenBrowser['devtools']} */
    this.devtools = null;
    /** @type {string[]} */
    this.requests = [];
    /** @type {Message[]} */
    this.collected = [];
    this.watch(page);
  }

  /**
   * What a page of the browser asks for, logs and throws is recorded, as the first page's is.
   * @param {import('puppeteer-core').Page} page
   */
  watch(page) {
    page.on('request', (request) => this.requests.push(request.url()));
    page.on('console', (message) => this.recordConsole(message, 'the page'));
    page.on('pageerror', (error) => this.collected.push(
      {kind: 'exception', text: shortened(error instanceof Error ? error.message : error)}));
  }

  /**
   * @param {import('puppeteer-core').ConsoleMessage} message
   * @param {string} where
   */
  recordConsole(message, where) {
    // As a plain string: a warning has been 'warning' as well as 'warn'.
    const type = String(message.type());
    if (type === 'error' || type === 'warn' || type === 'warning') {
      this.collected.push({kind: type === 'error' ? 'error' : 'warning', text: shortened(`${where}: ${message.text()}`)});
    }
  }

  // The page reloaded, as a user's reload leaves it; the browser's question, if it asks one, is
  // answered "stay".
  async leavingAsks() {
    /** @type {Promise<boolean>} */
    const asked = new Promise((resolve) => {
      this.dialogTaken = (/** @type {import('puppeteer-core').Dialog} */ dialog) => {
        resolve(dialog.type() === 'beforeunload');
        dialog.dismiss().catch(() => {});
      };
    });
    const left = this.page.reload({waitUntil: 'load', timeout: 60000}).then(() => false);
    try {
      return await Promise.race([asked, left]);
    } finally {
      this.dialogTaken = null;
      // A reload the question stopped ends in its time-out, for no one.
      left.catch(() => {});
    }
  }

  memory() {
    const pid = this.browser.process()?.pid;
    if (pid === undefined) throw new Error(`no process of ${this.name} to measure`);
    return processMemory(pid);
  }

  async messages() {
    return [...this.collected];
  }

  async close() {
    await this.browser.close();
    for (const folder of this.folders) fs.rmSync(folder, {recursive: true, force: true});
  }
}

/**
 * @param {Viewport} viewport
 * @param {{pipe?: boolean, home?: string, profile?: string}} how
 */
async function launchChromium(viewport, {pipe, home, profile}) {
  const executable = executableOf('chromium');
  const kept = profile ?? temporaryFolder('chromium');
  const downloads = temporaryFolder('downloads');
  const browser = await startChromium(kept, {pipe, home});
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const driven = new PuppeteerBrowser('chromium', browser, page, profile ? [downloads] : [kept, downloads]);
  // Chromium calls itself Chrome here ("Chrome/156.0...").
  const version = (await browser.version()).split('/')[1];
  Object.assign(driven, {name: 'Chromium', version, executable, reports: {
    requests: 'the DevTools protocol\'s request events of the page and the addresses its workers start from',
    console: 'console and pageerror events of the page, and the console and Log domain of its worker',
    workers: true,
  }});
  // Downloads: saved under their ids, each known by the name the page gave it.
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior',
                 {behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true});
  /** @type {Map<string, string>} */
  const names = new Map();
  /** @type {Map<string, string | ((state: string) => void)>} */
  const finished = new Map();
  /** @type {((guid: string) => void) | null} */
  let beginWaiter = null;
  cdp.on('Browser.downloadWillBegin', (event) => {
    names.set(event.guid, event.suggestedFilename);
    if (beginWaiter) beginWaiter(event.guid);
  });
  cdp.on('Browser.downloadProgress', (event) => {
    if (event.state !== 'completed' && event.state !== 'canceled') return;
    const waiter = finished.get(event.guid);
    if (typeof waiter === 'function') waiter(event.state);
    else finished.set(event.guid, event.state);
  });
  // A worker's console calls come through its own session, and the messages of the engine
  // itself (a content-policy refusal in the worker) through its Log domain, which replays those
  // logged before it was enabled.
  const watchWorkers = (/** @type {import('puppeteer-core').Page} */ watched) => watched.on('workercreated', (worker) => {
    driven.requests.push(worker.url());
    worker.on('console', (message) => driven.recordConsole(message, 'the worker'));
    worker.client.on('Log.entryAdded', ({entry}) => {
      if (entry.level === 'error' || entry.level === 'warning') {
        driven.collected.push({kind: entry.level, text: shortened(`the worker: ${entry.source}: ${entry.text}`)});
      }
    });
    worker.client.send('Log.enable').catch(() => {});
  });
  watchWorkers(page);
  driven.devtools = {
    send: (method, params) => cdp.send(/** @type {any} */ (method), /** @type {any} */ (params)),
    async sendToPage(method, params) {
      const session = await driven.page.createCDPSession();
      try {
        return await session.send(/** @type {any} */ (method), /** @type {any} */ (params));
      } finally {
        await session.detach().catch(() => {});
      }
    },
    async drive(url, timeoutMs = 30000) {
      const target = await browser.waitForTarget((t) => t.type() === 'page' && t.url() === url &&
                                                        t !== driven.page.target(), {timeout: timeoutMs});
      const opened = await target.page();
      if (!opened) throw new Error(`no page at ${url}`);
      driven.watch(opened);
      driven.answerLeaving(opened);
      watchWorkers(opened);
      await opened.setViewport(viewport);
      driven.page = opened;
    },
  };
  // A drag from the disk, through the DevTools protocol's drag events: folders come as the
  // browser's own folder entries.
  driven.dropFiles = async (selector, paths) => {
    const box = await (await driven.element(selector, 0)).boundingBox();
    if (!box) throw new Error(`${selector} is not shown: nothing to drop on`);
    const at = {x: box.x + box.width / 2, y: box.y + Math.min(box.height / 2, 20)};
    const cdp = await page.createCDPSession();
    const data = {items: [], files: paths, dragOperationsMask: 1};
    for (const type of /** @type {const} */ (['dragEnter', 'dragOver', 'drop'])) {
      await cdp.send('Input.dispatchDragEvent', {type, ...at, data});
    }
    await cdp.detach();
  };
  driven.collectGarbage = () => collectGarbageOf(page);
  driven.scripts = (enabled) => page.setJavaScriptEnabled(enabled);
  driven.emulate = async ({colorScheme = 'light', touch = false}) => {
    await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: colorScheme}]);
    const {width, height, deviceScaleFactor} = page.viewport() ?? viewport;
    await page.setViewport({width, height, deviceScaleFactor, isMobile: touch, hasTouch: touch});
  };
  /**
   * The download a click on the element starts, once it ends: where it was saved, under which
   * name, and whether it completed.
   * @param {string} selector
   * @param {number} index
   */
  const downloaded = async (selector, index) => {
    /** @type {string | null} */
    let guid = null;
    // A click that the browser took for none (the row still moving as its picture loads) is
    // given again.
    for (let attempt = 0; attempt < 3 && !guid; ++attempt) {
      /** @type {Promise<string>} */
      const begun = new Promise((resolve) => (beginWaiter = resolve));
      await driven.click(selector, index);
      guid = await Promise.race([begun, sleep(5000).then(() => null)]);
      beginWaiter = null;
    }
    if (!guid) return null;
    const id = guid;
    /** @type {string} */
    const state = await new Promise((resolve) => {
      const known = finished.get(id);
      if (typeof known === 'string') resolve(known);
      else finished.set(id, resolve);
    });
    finished.delete(id);
    return {file: path.join(downloads, id), name: names.get(id) ?? id, completed: state === 'completed'};
  };
  driven.download = async (selector, index = 0) => {
    const got = await downloaded(selector, index);
    if (!got) return null;
    if (!got.completed) return {name: got.name, bytes: null};
    const bytes = fs.readFileSync(got.file);
    fs.rmSync(got.file);
    return {name: got.name, bytes};
  };
  driven.saveDownload = async (selector, index) => {
    const got = await downloaded(selector, index);
    if (!got || !got.completed) return null;
    const {size} = fs.statSync(got.file);
    fs.rmSync(got.file);
    return {name: got.name, size};
  };
  return driven;
}

/**
 * @param {Viewport} viewport
 * @param {string} [profile]
 */
async function launchFirefox(viewport, profile) {
  const executable = executableOf('firefox');
  const kept = profile ?? temporaryFolder('firefox');
  const downloads = temporaryFolder('downloads');
  const browser = await puppeteer.launch({
    browser: 'firefox', protocolTimeout: 60000, executablePath: executable, headless: true,
    userDataDir: kept,
    extraPrefsFirefox: {
      // Downloads go straight into the folder, under the link's name, without a question.
      'browser.download.folderList': 2,
      'browser.download.dir': downloads,
      'browser.download.useDownloadDir': true,
      'browser.download.start_downloads_in_tmp_dir': false,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.download.alwaysOpenPanel': false,
      'browser.download.manager.showWhenStarting': false,
      'browser.helperApps.neverAsk.saveToDisk':
        'application/octet-stream,image/bmp,image/x-ms-bmp,application/zip',
    },
  });
  const page = (await browser.pages())[0] ?? (await browser.newPage());
  await page.setViewport(viewport);
  const driven = new PuppeteerBrowser('firefox', browser, page, profile ? [downloads] : [kept, downloads]);
  Object.assign(driven, {dropFiles: null, collectGarbage: null, emulate: null});
  const version = (await browser.version()).split('/')[1];
  Object.assign(driven, {name: 'Firefox', version, executable, reports: {
    requests: 'WebDriver BiDi\'s network events of the page (none for file:// addresses)',
    console: 'WebDriver BiDi\'s log events of the page: console messages and uncaught exceptions',
    workers: false,
  }});
  driven.download = async (selector, index = 0) => {
    emptyFolder(downloads);
    await driven.click(selector, index);
    return savedDownload(downloads, 20000);
  };
  driven.saveDownload = async (selector, index, timeoutMs) => {
    emptyFolder(downloads);
    await driven.click(selector, index);
    return savedSize(downloads, timeoutMs);
  };
  return driven;
}

/** @returns {Promise<number>} */
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = /** @type {net.AddressInfo} */ (server.address());
      server.close(() => resolve(port));
    });
  });
}

// An Xvfb on a display it chooses itself (-displayfd), so that runs side by side do not meet.
async function startXvfb() {
  // Tall: each download adds a line under MiniBrowser's page, and the window grows to keep the
  // page's own height (see keepViewport).
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x16384x24', '-nolisten', 'tcp'],
                     {stdio: ['ignore', 'ignore', 'pipe', 'pipe']});
  let errors = '';
  const [, , stderr, displayFd] = /** @type {import('node:stream').Readable[]} */ (xvfb.stdio);
  stderr.on('data', (data) => (errors += data));
  /** @type {string} */
  const display = await new Promise((resolve, reject) => {
    displayFd.on('data', (data) => resolve(':' + String(data).trim()));
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${errors}`)));
    xvfb.on('error', reject);
  });
  return {xvfb, display};
}

// Classic WebDriver: one session of WebKitWebDriver, spoken to over HTTP on 127.0.0.1.
class WebDriverSession {
  /** @param {number} port */
  constructor(port) {
    this.base = `http://127.0.0.1:${port}`;
    /** @type {string | null} */
    this.id = null;
  }

  /**
   * A command of the session (of the driver, before it has one): answers its value.
   * @param {string} method
   * @param {string} route
   * @param {unknown} [body]
   * @param {number} [timeoutMs]
   * @returns {Promise<any>}
   */
  async call(method, route, body, timeoutMs = 15 * 60 * 1000) {
    const url = this.id ? `${this.base}/session/${this.id}${route}` : `${this.base}${route}`;
    const response = await fetch(url, {
      signal: AbortSignal.timeout(timeoutMs),
      method, headers: {'content-type': 'application/json; charset=utf-8'},
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok || (answer.value && answer.value.error)) {
      const {error, message} = answer.value ?? {};
      throw new Error(`WebDriver ${method} ${route}: ${error}: ${message}`);
    }
    return answer.value;
  }

  /**
   * The ids of the elements that match selector.
   * @param {string} selector
   * @returns {Promise<string[]>}
   */
  async elements(selector) {
    /** @type {Record<string, string>[]} */
    const found = await this.call('POST', '/elements', {using: 'css selector', value: selector});
    return found.map((reference) => Object.values(reference)[0]);
  }
}

/**
 * @param {Viewport} viewport
 * @param {string} [proxy]
 * @returns {Promise<DrivenBrowser>}
 */
async function launchWebKit(viewport, proxy) {
  const executable = executableOf('webkit');
  const home = temporaryFolder('webkit');
  const downloads = path.join(home, 'Downloads');
  fs.mkdirSync(downloads);
  // GLib takes the download folder from the user's XDG folders file, not from the environment.
  fs.mkdirSync(path.join(home, '.config'));
  fs.writeFileSync(path.join(home, '.config', 'user-dirs.dirs'),
                   `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  const {xvfb, display} = await startXvfb();
  const port = await freePort();
  /** @type {NodeJS.ProcessEnv} */
  const env = {...process.env, DISPLAY: display, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
               XDG_DATA_HOME: path.join(home, '.local', 'share'), XDG_CACHE_HOME: path.join(home, '.cache')};
  delete env.WAYLAND_DISPLAY;
  // Mesa's shader cache is written by the browser's processes as they end, after the driver.
  env.MESA_SHADER_CACHE_DISABLE = 'true';
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {env, stdio: ['ignore', 'pipe', 'pipe']});
  // A test that ends without closing the browser (an uncaught error) leaves none of it behind.
  process.on('exit', () => {
    driver.kill();
    xvfb.kill();
  });
  let driverOutput = '';
  driver.stdout.on('data', (data) => (driverOutput += data));
  driver.stderr.on('data', (data) => (driverOutput += data));
  const session = new WebDriverSession(port);
  for (let attempt = 0; ; ++attempt) {
    try {
      const status = await session.call('GET', '/status');
      if (status.ready) break;
    } catch (error) {
      if (attempt > 100) throw new Error(`WebKitWebDriver did not start: ${error} ${driverOutput}`);
    }
    await sleep(100);
  }
  const created = await session.call('POST', '/session', {capabilities: {alwaysMatch: {
    'webkitgtk:browserOptions': {binary: executable,
                                 args: ['--automation', ...(proxy ? [`--proxy=http://${proxy}`] : [])]},
    timeouts: {script: 600000, pageLoad: 60000, implicit: 0},
  }}});
  session.id = created.sessionId;
  const caps = created.capabilities;
  await session.call('POST', '/window/rect', {width: viewport.width, height: viewport.height});
  let wanted = {...viewport};

  /** @type {DrivenBrowser & WebKitOwn} */
  const driven = {
    engine: 'webkit', name: `WebKitGTK ${caps.browserName}`, version: caps.browserVersion,
    executable,
    reports: {
      requests: 'nothing: classic WebDriver reports no requests',
      console: 'a hook the test installs in the page once it has loaded: console.error and ' +
               'console.warn, uncaught exceptions and refused promises, and content-policy ' +
               'refusals of the page itself; its worker and anything before the load are not seen',
      workers: false,
    },
    requests: [],
    collected: [],
    dropFiles: null,
    collectGarbage: null,
    emulate: null,
    scripts: null,
    // MiniBrowser under WebKitWebDriver leaves a page that asks without asking.
    leaveAsks: null,
    devtools: null,
    memory() {
      if (driver.pid === undefined) throw new Error('WebKitWebDriver has no process to measure');
      return processMemory(driver.pid);
    },
    // WebDriver's computed role and label of the element, from WebKit's accessibility tree.
    async accessibleAs(selector, index, {role, name}) {
      const element = await this.element(selector, index);
      return (await session.call('GET', `/element/${element}/computedrole`)) === role &&
             (await session.call('GET', `/element/${element}/computedlabel`)) === name;
    },
    async open(url) {
      await this.readHook();
      await session.call('POST', '/url', {url});
      await this.installHook();
    },
    async reload() {
      await this.readHook();
      await session.call('POST', '/refresh', {});
      await this.installHook();
    },
    async installHook() {
      await this.evaluate(() => {
        if (window.missionfixTestMessages) return;
        /** @type {NonNullable<Window['missionfixTestMessages']>} */
        const kept = [];
        window.missionfixTestMessages = kept;
        for (const [method, kind] of /** @type {const} */ ([['error', 'error'], ['warn', 'warning']])) {
          const original = console[method].bind(console);
          console[method] = (...args) => {
            kept.push({kind, text: args.map(String).join(' ')});
            original(...args);
          };
        }
        addEventListener('error', (event) => kept.push({kind: 'exception', text: String(event.message)}));
        addEventListener('unhandledrejection', (event) => kept.push({kind: 'exception', text: String(event.reason)}));
        document.addEventListener('securitypolicyviolation', (event) => kept.push(
          {kind: 'error', text: `content policy refused ${event.blockedURI} (${event.violatedDirective})`}));
      });
    },
    async readHook() {
      try {
        const kept = await this.evaluate(() => {
          const all = window.missionfixTestMessages ?? [];
          window.missionfixTestMessages = undefined;
          return all;
        });
        this.collected.push(...kept.map((m) => ({...m, text: shortened(m.text)})));
      } catch {
        // No page yet.
      }
    },
    async messages() {
      await this.readHook();
      await this.installHook();
      return [...this.collected];
    },
    async chooseFiles(selector, paths) {
      const [element] = await session.elements(selector);
      if (!element) throw new Error(`no element ${selector}`);
      await session.call('POST', `/element/${element}/value`, {text: paths.join('\n')});
    },
    async evaluate(fn, ...args) {
      // Async too: the result of a promise is waited for.
      const script = `const done = arguments[arguments.length - 1];
        Promise.resolve().then(() => (${fn}).apply(null, Array.from(arguments).slice(0, -1)))
          .then((value) => done({value}), (error) => done({error: String(error && error.stack || error)}));`;
      const answer = await session.call('POST', '/execute/async', {script, args});
      if (answer.error) throw new Error(`in the page: ${answer.error}`);
      return answer.value;
    },
    async waitFor(fn, args, {timeout = 30000} = {}) {
      const until = Date.now() + timeout;
      const given = args ?? /** @type {NonNullable<typeof args>} */ ([]);
      while (!(await this.evaluate(fn, ...given))) {
        if (Date.now() > until) throw new Error(`waited ${timeout} ms for ${fn}`);
        await sleep(50);
      }
    },
    async element(selector, index) {
      const all = await session.elements(selector);
      if (!all[index]) throw new Error(`no element ${index} of ${selector}`);
      return all[index];
    },
    async click(selector, index = 0) {
      await this.evaluate(revealInPage, selector, index);
      await session.call('POST', `/element/${await this.element(selector, index)}/click`, {});
    },
    async press(selector, key, index = 0) {
      await this.evaluate(revealInPage, selector, index);
      /** @type {Record<string, string>} */
      const keys = {Enter: '\uE007', Space: ' ', Tab: '\uE004'};
      await session.call('POST', `/element/${await this.element(selector, index)}/value`,
                         {text: keys[key] ?? key});
    },
    async download(selector, index = 0) {
      emptyFolder(downloads);
      await this.click(selector, index);
      const saved = await savedDownload(downloads, 20000);
      await this.keepViewport();
      return saved;
    },
    /** @type {DrivenBrowser['saveDownload']} */
    async saveDownload(selector, index, timeoutMs) {
      emptyFolder(downloads);
      await this.click(selector, index);
      const saved = await savedSize(downloads, timeoutMs);
      await this.keepViewport();
      return saved;
    },
    // MiniBrowser shows each download on a line of its own below the page, which takes that
    // height from the page (at the screen's height, the page is left one pixel tall and no
    // longer draws): the window is made taller by what the page lacks.
    async keepViewport() {
      const height = await this.evaluate(() => innerHeight);
      if (height >= wanted.height) return;
      const rect = await session.call('GET', '/window/rect');
      await session.call('POST', '/window/rect', {width: rect.width, height: rect.height + wanted.height - height});
    },
    async setViewport({width, height}) {
      // The window's size: the view inside is a little smaller, and the scale stays 1.
      // deviceScaleFactor is not WebDriver's to set.
      wanted = {width, height};
      await session.call('POST', '/window/rect', {width, height});
      await this.keepViewport();
    },
    async screenshot(file) {
      // WebKitWebDriver's screenshot waits for a rendering update, which now and then never
      // comes under Xvfb: one is asked for first, and the screenshot given up after a while.
      await this.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      fs.writeFileSync(file, Buffer.from(await session.call('GET', '/screenshot', undefined, 30000), 'base64'));
    },
    async close() {
      try {
        await session.call('DELETE', '');
      } finally {
        driver.kill();
        xvfb.kill();
        await Promise.all([driver, xvfb].map((child) => child.exitCode !== null ? null :
          new Promise((resolve) => child.on('exit', resolve))));
        // The browser's own processes may still be writing their caches as they end.
        fs.rmSync(home, {recursive: true, force: true, maxRetries: 10, retryDelay: 200});
      }
    },
  };
  await driven.setViewport(viewport);
  return driven;
}
