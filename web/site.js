// @ts-check
// The page as an app: what the site form (make_site.mjs) adds after page.js, served from a web
// address. Its service worker (sw.js beside the page, registered here only from an http or https
// address, never from file://) keeps the page for use without a network, and the page says when
// it first is kept and when a new release is ready (taken at once if the user asks, which reloads
// the page, else the next time the page opens). Where the browser offers to install the page
// (Chromium), a button does. Installed in Chromium, the missions opened with it from the file
// manager (launchQueue) become rows of the session as if chosen: written beside them where a
// folder the user gave this session (Repair a folder, or one dropped, with the browser's
// permission to write) holds them, else offered as downloads. A file's handle does not tell its
// folder, and only a folder's handle with that permission lets the page create files there.
'use strict';

// Once an hour, an open page asks whether a new release is served (the browser asks too,
// whenever the page is opened).
const kReleaseCheckInterval = 3600 * 1000;

const appNote = element('div', 'app-note');
appNote.id = 'app-note';
appNote.hidden = true;
const appWords = element('p');
appWords.id = 'app-words';
appWords.setAttribute('role', 'status');
const takeRelease = element('button', '', 'Use the new release');
takeRelease.id = 'take-release';
takeRelease.type = 'button';
takeRelease.hidden = true;
const installApp = element('button', '', 'Install missionfix');
installApp.id = 'install-app';
installApp.type = 'button';
installApp.hidden = true;
appNote.append(appWords, takeRelease, installApp);
/** @type {HTMLElement} */ (document.querySelector('header')).append(appNote);

/** @param {string} words */
function sayOfApp(words) {
  appWords.textContent = words;
  appNote.hidden = false;
}

// The page's manifest and service worker, from a web address only: a page from file:// is the one
// file's, which needs neither (and a browser refuses to read a manifest there, saying so in the
// console). The worker is registered where the browser has them for this address (https, or http
// from this computer), and watched for the release it keeps and the next one.
function keepForUseOffline() {
  const {manifest, serviceWorker: script} = document.documentElement.dataset;
  if (!manifest || !script || !/^https?:$/.test(location.protocol)) return;
  const named = document.createElement('link');
  named.rel = 'manifest';
  named.href = manifest;
  document.head.append(named);
  if (!('serviceWorker' in navigator)) {
    if (!isSecureContext) {
      sayOfApp('Served over plain http: a browser keeps the page for use without a network and ' +
               'installs it only from an https address, or from this computer (localhost).');
    }
    return;
  }
  const wasKept = Boolean(navigator.serviceWorker.controller);
  navigator.serviceWorker.register(script).then((registration) => {
    watchReleases(registration, wasKept);
    setInterval(() => registration.update().catch(() => {}), kReleaseCheckInterval);
  }, (error) => {
    sayOfApp('This browser did not keep the page for use without a network: ' +
             missionfixMessageOf(error) + '.');
  });
}

/**
 * @param {ServiceWorkerRegistration} registration
 * @param {boolean} wasKept  whether a worker gave this page (the page was kept before)
 */
function watchReleases(registration, wasKept) {
  /** @type {Set<ServiceWorker>} */
  const watched = new Set();
  /** @param {ServiceWorker | null} incoming */
  const watch = (incoming) => {
    if (!incoming || watched.has(incoming)) return;
    watched.add(incoming);
    const settled = () => {
      if (incoming.state === 'installed' && navigator.serviceWorker.controller) offerRelease(incoming);
      if (incoming.state === 'activated' && !wasKept) {
        sayOfApp('missionfix is kept in this browser: this address now opens without a network.');
      }
    };
    incoming.addEventListener('statechange', settled);
    settled();
  };
  if (registration.waiting && navigator.serviceWorker.controller) offerRelease(registration.waiting);
  watch(registration.installing);
  registration.addEventListener('updatefound', () => watch(registration.installing));
}

// A new release, kept and waiting for this page of the older one.
/** @param {ServiceWorker} waiting */
function offerRelease(waiting) {
  sayOfApp('A new release of missionfix is ready: it opens the next time missionfix is opened, ' +
           'or now (the page reloads, and the list is cleared).');
  takeRelease.hidden = false;
  takeRelease.onclick = () => {
    takeRelease.disabled = true;
    navigator.serviceWorker.addEventListener('controllerchange', () => location.reload(), {once: true});
    waiting.postMessage('missionfix-take-over');
  };
}

// The browser's offer to install the page, kept for the button (Chromium; Safari installs from
// its own menu, Firefox on the desktop not at all).
/** @type {BeforeInstallPromptEvent | null} */
let installOffer = null;
addEventListener('beforeinstallprompt', (event) => {
  installOffer = /** @type {BeforeInstallPromptEvent} */ (event);
  installApp.hidden = false;
  appNote.hidden = false;
});
installApp.addEventListener('click', async () => {
  if (!installOffer) return;
  const offer = installOffer;
  installOffer = null;
  installApp.hidden = true;
  await offer.prompt();
});
addEventListener('appinstalled', () => {
  installApp.hidden = true;
  sayOfApp('missionfix is installed: open it from your apps, and open missions with it from the ' +
           'file manager ("Open with").');
});

// The folders of the session the page may write into: those its rows write into.
function writableFoldersOfSession() {
  /** @type {Set<FileSystemDirectoryHandle>} */
  const folders = new Set();
  for (const entry of rows.values()) {
    if (entry.target) folders.add(entry.target);
  }
  return folders;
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

// Missions opened with the installed app: each a row, as if chosen, and a line of the folders'
// list that says where their files go.
/** @param {readonly FileSystemHandle[]} handles */
async function takeLaunched(handles) {
  const session = clears;
  const folders = writableFoldersOfSession();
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
  if (session !== clears || (taken.length === 0 && unread.length === 0)) return;
  const beside = taken.filter(({target}) => target).length;
  const words = ['Opened from the file manager: ' + plural(taken.length, 'mission', 'missions') + '.'];
  if (taken.length > 0 && beside === taken.length) {
    words.push('Each one\'s repaired copy and picture are written beside it, in the folder given ' +
               'to the page, and offered as downloads too.');
  } else if (beside > 0) {
    words.push('The repaired copies and pictures of ' + beside + ' of them are written beside ' +
               'them, in a folder given to the page, and offered as downloads too; the others\' ' +
               'are offered as downloads.');
  } else if (taken.length > 0) {
    words.push('Their repaired copies and pictures are offered as downloads: the page writes ' +
               'beside missions only in a folder given to it through Repair a folder, while the ' +
               'list holds that folder\'s missions.');
  }
  if (unread.length > 0) words.push('The browser could not read: ' + unread.join(', ') + '.');
  folderList.append(element('li', 'folder launched', words.join(' ')));
  for (const {file, target} of taken) addRow(file, target);
  showSession();
}

if (window.launchQueue) window.launchQueue.setConsumer((launched) => takeLaunched(launched.files));
keepForUseOffline();
