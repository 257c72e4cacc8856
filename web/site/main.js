// @ts-check
// The page as an app: what the site form adds to the page (web/page/main.js), served from a web
// address. Its service worker (sw.js beside the page, registered here only from an http or https
// address, never from file://) keeps the page for use without a network, and the page says when
// it first is kept and when a new release is ready (taken at once if the user asks, which reloads
// the page, else the next time the page opens). A worker whose release is the page's own (the same
// files, its script changed only elsewhere) is no new release: the page has it take over at
// once, and says nothing. Where the browser offers to install the page
// (Chromium), a button does. Installed in Chromium, the missions opened with it from the file
// manager (launchQueue) become entries of the session as if chosen: written beside them where a
// folder the user gave this session (Repair a folder, or one dropped, with the browser's
// permission to write) holds them, else offered as downloads. A file's handle does not tell its
// folder, and only a folder's handle with that permission lets the page create files there. What
// the note says, and its buttons, are said again in another language when the user chooses one.
import {messageOf} from '../page/calls.js';
import {button, element} from '../page/dom.js';
import {withoutFullStop} from '../page/status_view.js';
import {exposeForTests} from '../page/test_hook.js';
import {kTakeOver, kWhichRelease} from './release.js';

/** @typedef {import('../page/main.js').Page} Page */

// Once an hour, an open page asks whether a new release is served (the browser asks too,
// whenever the page is opened).
const kReleaseCheckInterval = 3600 * 1000;
// How long a worker is given to say which release it keeps: one of a release before workers
// were asked never answers, and is another release.
const kReleaseAnswerTimeout = 10 * 1000;
// What the site form's folder holds beside the page (make_site.mjs).
const kManifest = 'manifest.webmanifest';
const kServiceWorker = 'sw.js';

/**
 * Adds the app's part to the page: its note in the header, its manifest and service worker, its
 * install and its launches.
 * @param {Page} page
 */
export function startSite(page) {
  const {words} = page;
  const note = element('div', 'app-note');
  note.id = 'app-note';
  note.hidden = true;
  const said = element('p');
  said.id = 'app-words';
  said.setAttribute('role', 'status');
  const takeRelease = button('');
  takeRelease.id = 'take-release';
  takeRelease.hidden = true;
  const install = button('');
  install.id = 'install-app';
  install.hidden = true;
  note.append(said, takeRelease, install);
  /** @type {HTMLElement} */ (document.querySelector('header')).append(note);

  /** @type {{id: string, args?: import('../page/words/words.js').Args} | null} what the note says */
  let saying = null;
  const drawWords = () => {
    if (saying) said.textContent = words.say(saying.id, saying.args);
    takeRelease.textContent = words.say('site.useRelease');
    install.textContent = words.say('site.install');
  };
  drawWords();
  words.onChange(drawWords);
  /**
   * @param {string} id
   * @param {import('../page/words/words.js').Args} [args]
   */
  const say = (id, args) => {
    saying = {id, args};
    drawWords();
    note.hidden = false;
  };

  // A new release, kept and waiting for this page of the older one.
  /** @param {ServiceWorker} waiting */
  const offerRelease = (waiting) => {
    say('site.newRelease');
    takeRelease.hidden = false;
    takeRelease.onclick = () => {
      takeRelease.disabled = true;
      navigator.serviceWorker.addEventListener('controllerchange', () => location.reload(), {once: true});
      waiting.postMessage(kTakeOver);
    };
  };

  keepForUseOffline({say, offerRelease});
  offerInstall(install, () => say('site.installed'), note);

  /** @param {readonly FileSystemHandle[]} handles */
  const takeLaunched = (handles) => takeLaunchedFiles(page, handles);
  if (window.launchQueue) window.launchQueue.setConsumer((launched) => takeLaunched(launched.files));
  exposeForTests('page', {takeLaunched});
}

/**
 * The page's manifest and service worker, from a web address only: a page from file:// is the
 * one file's, which needs neither (and a browser refuses to read a manifest there, saying so in
 * the console). The worker is registered where the browser has them for this address (https, or
 * http from this computer), and watched for the release it keeps and the next one.
 * @param {{say: (id: string, args?: import('../page/words/words.js').Args) => void,
 *          offerRelease: (waiting: ServiceWorker) => void}} options  `say`: a message of the
 *   page's words, said in the note
 */
function keepForUseOffline({say, offerRelease}) {
  if (!/^https?:$/.test(location.protocol)) return;
  const named = document.createElement('link');
  named.rel = 'manifest';
  named.href = kManifest;
  document.head.append(named);
  if (!('serviceWorker' in navigator)) {
    if (!isSecureContext) say('site.plainHttp');
    return;
  }
  const wasKept = Boolean(navigator.serviceWorker.controller);
  navigator.serviceWorker.register(kServiceWorker).then((registration) => {
    watchReleases(registration, wasKept, {offerRelease, kept: () => say('site.kept')});
    setInterval(() => registration.update().catch(() => {}), kReleaseCheckInterval);
  }, (error) => say('site.notKept', {message: withoutFullStop(messageOf(error))}));
}

/**
 * @param {ServiceWorkerRegistration} registration
 * @param {boolean} wasKept  whether a worker gave this page (the page was kept before)
 * @param {{offerRelease: (waiting: ServiceWorker) => void, kept: () => void}} tell
 */
function watchReleases(registration, wasKept, {offerRelease, kept}) {
  /** @type {Set<ServiceWorker>} */
  const watched = new Set();
  /** @param {ServiceWorker} waiting */
  const weigh = (waiting) => {
    const giver = navigator.serviceWorker.controller;
    if (giver) weighRelease(waiting, giver, offerRelease);
  };
  /** @param {ServiceWorker | null} incoming */
  const watch = (incoming) => {
    if (!incoming || watched.has(incoming)) return;
    watched.add(incoming);
    const settled = () => {
      if (incoming.state === 'installed') weigh(incoming);
      if (incoming.state === 'activated' && !wasKept) kept();
    };
    incoming.addEventListener('statechange', settled);
    settled();
  };
  if (registration.waiting) {
    watched.add(registration.waiting);
    weigh(registration.waiting);
  }
  watch(registration.installing);
  registration.addEventListener('updatefound', () => watch(registration.installing));
}

/**
 * A worker installed while another gives the page: offered as a new release where the two keep
 * different releases (or either does not say), else taken at once, the page left as it is.
 * @param {ServiceWorker} waiting
 * @param {ServiceWorker} giver
 * @param {(waiting: ServiceWorker) => void} offerRelease
 */
async function weighRelease(waiting, giver, offerRelease) {
  const [incoming, current] = await Promise.all([releaseOf(waiting), releaseOf(giver)]);
  if (incoming !== null && incoming === current) waiting.postMessage(kTakeOver);
  else offerRelease(waiting);
}

/**
 * The release a worker keeps, as JSON (its version, id and files), or null where it does not
 * say in time.
 * @param {ServiceWorker} worker
 * @returns {Promise<string | null>}
 */
function releaseOf(worker) {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    const timer = setTimeout(() => {
      channel.port1.close();
      resolve(null);
    }, kReleaseAnswerTimeout);
    channel.port1.onmessage = (event) => {
      clearTimeout(timer);
      channel.port1.close();
      resolve(JSON.stringify(event.data));
    };
    worker.postMessage(kWhichRelease, [channel.port2]);
  });
}

/**
 * The browser's offer to install the page, kept for the button (Chromium; Safari installs from
 * its own menu, Firefox on the desktop not at all).
 * @param {HTMLButtonElement} install
 * @param {() => void} installed
 * @param {HTMLElement} note
 */
function offerInstall(install, installed, note) {
  /** @type {BeforeInstallPromptEvent | null} */
  let offer = null;
  addEventListener('beforeinstallprompt', (event) => {
    offer = /** @type {BeforeInstallPromptEvent} */ (event);
    install.hidden = false;
    note.hidden = false;
  });
  install.addEventListener('click', async () => {
    if (!offer) return;
    const asked = offer;
    offer = null;
    install.hidden = true;
    await asked.prompt();
  });
  addEventListener('appinstalled', () => {
    install.hidden = true;
    installed();
  });
}

/**
 * The folder of the session that holds the file, itself or in a folder inside it, as the folder
 * the file is in; null where none does.
 * @param {Set<FileSystemDirectoryHandle>} folders
 * @param {FileSystemFileHandle} file
 */
async function folderHolding(folders, file) {
  for (const folder of folders) {
    try {
      const path = await folder.resolve(file);
      if (!path || path.length === 0) continue;
      let inside = folder;
      for (const name of path.slice(0, -1)) inside = await inside.getDirectoryHandle(name);
      return inside;
    } catch (error) {
      // A folder gone since, or no longer the page's to read: not this one.
    }
  }
  return null;
}

/**
 * Missions opened with the installed app: each an entry, as if chosen, and a note of them.
 * @param {Page} page
 * @param {readonly FileSystemHandle[]} handles
 */
async function takeLaunchedFiles({session, codePage}, handles) {
  const generation = session.generation;
  const chosen = codePage();
  const folders = session.writableFolders();
  /** @type {{file: File, target: FileSystemDirectoryHandle | null}[]} */
  const taken = [];
  /** @type {string[]} */
  const unread = [];
  for (const handle of handles) {
    if (handle.kind !== 'file') continue;
    const fileHandle = /** @type {FileSystemFileHandle} */ (handle);
    try {
      taken.push({file: await fileHandle.getFile(), target: await folderHolding(folders, fileHandle)});
    } catch (error) {
      unread.push(handle.name);
    }
  }
  session.takeLaunched(taken, unread, chosen, generation);
}
