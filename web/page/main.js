// @ts-check
// The page: its parts wired together. The session (session.js) owns the missions, the one
// queue of calls into the core's worker (core_worker.js) and the outputs' lives; the ways in
// (ways_in.js) hand it missions and folders; the views (the status, the session's bar, the
// notes of folders and the rows) draw from it whenever it says what changed, and all of the
// page's words again, its HTML's too, whenever the user chooses another language. The worker's script
// and the core's WebAssembly are the page's own text (missionfix.html holds both): the worker
// starts from a blob: address of its script, so that the page works from file://, and the core is
// compiled once, here, for every worker.
import {CodePageChoice} from './code_page_choice.js';
import {CodePages} from './code_pages.js';
import {CoreWorker} from './core_worker.js';
import {element, pageElement} from './dom.js';
import {drawEachFrame} from './drawing.js';
import {listEntry, listHandle, listInputFolder} from './folders.js';
import {LanguageChoice} from './language_choice.js';
import {NotesView} from './notes_view.js';
import {drawPageWords} from './page_words.js';
import {Readings} from './reading.js';
import {RowsView} from './rows_view.js';
import {Session} from './session.js';
import {SessionView, drawRoom} from './session_view.js';
import {StatusView} from './status_view.js';
import {exposeForTests} from './test_hook.js';
import {openWaysIn} from './ways_in.js';
import {lockOfFolder} from './worker/private_folder.js';
import {kLanguages} from './words/languages.js';
import {Words} from './words/words.js';
import {makeZip} from './zip.js';

/**
 * What the page is, for the site form (web/site/main.js), which adds to it.
 * @typedef {{session: Session, words: Words, codePage: () => number}} Page
 */

/**
 * Starts the page on its elements.
 * @param {import('./code_pages.js').CodePage[]} codePageList  the code pages offered, in order
 * @returns {Page}
 */
export function startPage(codePageList) {
  const storage = pageStorage();
  const language = new LanguageChoice(pageElement('language', HTMLSelectElement), kLanguages, {
    preferred: navigator.languages ?? [navigator.language], storage,
    chosen: (chosen) => words.use(chosen.tag, chosen.messages),
  });
  const words = new Words(language.language.tag, language.language.messages);
  const codePages = new CodePages(codePageList);
  const choice = new CodePageChoice(pageElement('code-page', HTMLSelectElement), codePages,
                                    {language: navigator.language, storage, words});
  const readings = new Readings();
  const starting = startArguments(() => choice.codePage);
  const core = new CoreWorker({
    makeWorker: workerMaker(),
    startArgs: starting.args,
    handlers: {read: (/** @type {Parameters<Readings['serve']>[0]} */ read) => readings.serve(read)},
  });
  // The outputs kept in memory, in bytes: the page's tests make it small (?memory=BYTES).
  const memory = Number(new URLSearchParams(location.search).get('memory')) || undefined;
  const session = new Session({core, readings, makeZip, offer: offerForSaving, memory});

  const status = new StatusView(pageElement('status', HTMLParagraphElement), session, {
    words, touch: () => matchMedia('(hover: none) and (pointer: coarse)').matches,
  });
  const list = pageElement('missions', HTMLOListElement);
  const rows = new RowsView(list, session, {words, codePages});
  const files = pageElement('files', HTMLInputElement);
  const bar = new SessionView({
    bar: pageElement('session', HTMLElement), summary: pageElement('session-summary', HTMLSpanElement),
    downloadAll: pageElement('download-all', HTMLButtonElement), clear: pageElement('clear', HTMLButtonElement),
    failuresOnly: pageElement('failures-only', HTMLButtonElement),
    noFailures: pageElement('no-failures', HTMLParagraphElement), list,
  }, session, {words, cleared: () => files.focus()});
  const notes = new NotesView(pageElement('folders', HTMLUListElement), session, {words});
  const limit = pageElement('limit', HTMLParagraphElement);
  const room = pageElement('room', HTMLParagraphElement);
  const drawWaiting = drawEachFrame(session, (change) => {
    if (change.ready) showReady(session, words, limit);
    if (change.ready || change.list || change.entries) drawRoom(room, session, words);
    rows.draw(change);
    if (change.notes) notes.draw();
    bar.draw();
    status.draw(change);
  });

  openWaysIn({
    files, drop: pageElement('drop', HTMLElement), pickFolder: pageElement('pick-folder', HTMLButtonElement),
    folderChoice: pageElement('folder-choice', HTMLSpanElement),
    folderFiles: pageElement('folder-files', HTMLInputElement),
    folderHint: pageElement('folder-hint', HTMLParagraphElement),
  }, session, {codePage: () => choice.codePage});
  // What the user did is drawn before the browser draws the page again: the handlers of the
  // page's elements, and the document's own of the ways in, have run by then.
  for (const type of ['click', 'change', 'drop']) document.addEventListener(type, drawWaiting);
  // Every word of the page in the language chosen: at once, and again at each choice of another.
  const drawWords = () => {
    document.documentElement.lang = words.language;
    drawPageWords(document, words);
    choice.draw();
    drawLimit(session, words, limit);
    drawRoom(room, session, words);
    rows.redraw();
    notes.draw();
    bar.draw();
    status.redraw();
  };
  drawWords();
  words.onChange(drawWords);
  addEventListener('beforeunload', (event) => {
    if (!session.somethingToLose()) return;
    event.preventDefault();
    // Older engines ask only when the event is given a returnValue.
    event.returnValue = true;
  });
  exposeForTests('page', {session, core, words, folder: starting.folder, listHandle, listEntry, listInputFolder});
  return {session, words, codePage: () => choice.codePage};
}

// The page's storage, where the browser gives it (a private window, a file:// page in some
// browsers refuse it).
function pageStorage() {
  try {
    return localStorage;
  } catch (error) {
    return null;
  }
}

/**
 * Once the first worker is ready: the limit it keeps is the page's, said in the footer; and,
 * for the page's tests and bench, where the outputs go ('blob', or 'private' files) and when the
 * page was ready, on its clock.
 * @param {Session} session
 * @param {Words} words
 * @param {HTMLElement} limit
 */
function showReady(session, words, limit) {
  if (!session.ready) return;
  document.documentElement.dataset.outputs = session.ready.sink;
  performance.mark('missionfix-ready');
  drawLimit(session, words, limit);
}

/**
 * The footer's limit of a mission's size: the one the worker keeps, once it is ready.
 * @param {Session} session
 * @param {Words} words
 * @param {HTMLElement} limit
 */
function drawLimit(session, words, limit) {
  limit.textContent = session.ready ? words.say('page.limit', {size: words.wholeMebibytes(session.ready.largest)}) :
                                      words.say('page.limitLater');
}

// Workers started from the page's own text, given an address once.
function workerMaker() {
  const url = URL.createObjectURL(new Blob([pageElement('worker-source', HTMLScriptElement).text],
                                           {type: 'text/javascript'}));
  return () => new Worker(url);
}

/**
 * What each new worker starts with (args): the core's module, compiled once for every worker (a
 * module left to load it would fetch it, which file:// and the page's content policy refuse, and
 * a worker started on the module the others ran starts at once, on code the browser has made
 * faster as they ran); the page's folder of its own files (folder); the sink asked; the code
 * page chosen now.
 * @param {() => number} codePage
 */
function startArguments(codePage) {
  const coreModule = WebAssembly.compile(
    Uint8Array.from(atob(pageElement('core-wasm', HTMLScriptElement).text), (c) => c.charCodeAt(0)));
  // The page's folder of its own files, where the browser gives the worker private files, named
  // for this page and locked for as long as it is open, so that a page opened later removes it
  // only once this one is gone.
  const folder = Array.from(crypto.getRandomValues(new Uint8Array(12)),
                            (byte) => byte.toString(16).padStart(2, '0')).join('');
  /** @type {Promise<void>} */
  const locked = navigator.locks ?
    new Promise((resolve) => {
      navigator.locks.request(lockOfFolder(folder), () => {
        resolve();
        return new Promise(() => {});
      }).catch(resolve);
    }) : Promise.resolve();
  // The outputs as Blobs whatever the browser offers: the page's tests choose it so.
  const sink = new URLSearchParams(location.search).get('sink') === 'blob' ? 'blob' : 'any';
  return {
    folder,
    args: async (/** @type {import('./core_worker.js').Files} */ {emptied, kept}) => {
      const [core] = await Promise.all([coreModule, locked]);
      return {core, folder, sink, emptied, kept, codePage: codePage()};
    },
  };
}

/**
 * Hands a file to the browser to save under `name`, as a download link's click does.
 * @param {string} url
 * @param {string} name
 */
function offerForSaving(url, name) {
  const link = element('a');
  link.href = url;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
}
