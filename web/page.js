// @ts-check
// The page: takes missions from the file button or a drop, asks the worker (worker.js, started
// from this page's own text, so that it works from file://) to repair them one after another,
// one call a mission (calls.js), reads each mission for the worker as its core asks, and shows
// each mission's row: the result line and what it means, the code page of its name, the two
// downloads and the land. The rows are the session: Download all saves every repaired copy and
// picture in one zip (zip.js), Failures only shows the rows not repaired alone, a list past ten
// rows folds its lands, and Clear lets them all go, with the memory their files held, and ends
// the worker; so does any failure beyond the core's own, and a new worker takes over.
'use strict';

// The progress bar moves at most this often (milliseconds), and when the mission is read.
const kProgressInterval = 100;
// The status, which screen readers read out as it changes, tells the progress at most this often.
const kAnnounceInterval = 4000;
// The failed missions the status names; the others are counted.
const kFailuresNamed = 3;
// The longest file name the common file systems take, in UTF-16 units and in bytes of UTF-8.
const kLongestName = 255;
// A list of more rows than this folds each land into a "Show land" button: ten lands are about
// 4,000 pixels of page at the widest and 53 MB of decoded pictures (1920 x 696 x 4 bytes each),
// while a folded land is a line, and its picture is not decoded at all until it is shown.
const kShortList = 10;

/**
 * An output of a repair, under the program's name for it.
 * @typedef {{name: string, blob: Blob}} Output
 * A repair's answer (worker.js says what each holds): the result line, the code page, the pages
 * that hold a name that lost characters, the outputs on OK!; or a mission refused.
 * @typedef {{line: string, codePage: number, holdingPages?: number[], outputs?: Output[]}} Repaired
 * @typedef {Repaired | {refused: {size: number, largest: number}}} Result
 * A row of the session: its elements, its File and size when its repair first started (-1
 * before), its state ('waiting' for the worker, 'working' while the worker is at work on it,
 * then its result: 'ok', 'fail' or 'refused', too large for the page),
 * its result and the addresses of its files, its code page, the number of its last run, why its
 * reading failed, what stands for its land on the page (the picture's figure, or the button that
 * shows it while folded) and whether the land was asked for (it then stays shown).
 * @typedef {object} Row
 * @property {number} id
 * @property {HTMLLIElement} row
 * @property {HTMLParagraphElement} line
 * @property {HTMLProgressElement} bar
 * @property {File} file
 * @property {number} size
 * @property {'waiting' | 'working' | 'ok' | 'fail' | 'refused'} state
 * @property {Result | null} result
 * @property {Map<Blob, string>} urls
 * @property {Output[]} outputs
 * @property {number} codePage
 * @property {number} run
 * @property {string | null} readFailed
 * @property {FileSystemDirectoryHandle | null} target  the folder its files are written into
 * @property {HTMLElement | null} land
 * @property {boolean} landAsked
 */

/**
 * The page's element of that id, as the page has it.
 * @template {HTMLElement} T
 * @param {string} id
 * @param {new () => T} kind
 * @returns {T}
 */
function pageElement(id, kind) {
  const found = document.getElementById(id);
  if (!(found instanceof kind)) throw new Error(`the page has no ${kind.name} #${id}`);
  return found;
}

const codePageKey = 'missionfix.codePage';
const statusLine = pageElement('status', HTMLParagraphElement);
const list = pageElement('missions', HTMLOListElement);
const select = pageElement('code-page', HTMLSelectElement);
const drop = pageElement('drop', HTMLElement);
const input = pageElement('files', HTMLInputElement);
const sessionBar = pageElement('session', HTMLElement);
const sessionSummary = pageElement('session-summary', HTMLSpanElement);
const downloadAll = pageElement('download-all', HTMLButtonElement);
const clear = pageElement('clear', HTMLButtonElement);
const pickFolder = pageElement('pick-folder', HTMLButtonElement);
const folderChoice = pageElement('folder-choice', HTMLSpanElement);
const folderInput = pageElement('folder-files', HTMLInputElement);
const folderHint = pageElement('folder-hint', HTMLParagraphElement);
const folderList = pageElement('folders', HTMLUListElement);
const failuresOnlyButton = pageElement('failures-only', HTMLButtonElement);
const noFailures = pageElement('no-failures', HTMLParagraphElement);

// The code page a Windows in the browser's language would have: the list's (code_pages.js).
/** @param {string} language */
function codePageOfLanguage(language) {
  return missionfixCodePageOfLanguage(language);
}

function rememberedCodePage() {
  try {
    const kept = Number(localStorage.getItem(codePageKey));
    if (missionfixCodePages.some((p) => p.codePage === kept)) return kept;
  } catch (error) {
    // Storage may be refused (a private window, a file:// page in some browsers).
  }
  return codePageOfLanguage(navigator.language);
}

/** @param {number} codePage */
function titleOfCodePage(codePage) {
  const page = missionfixCodePages.find((p) => p.codePage === codePage);
  return page ? page.title : String(codePage);
}

/**
 * @param {HTMLSelectElement} into
 * @param {number} chosen
 */
function codePageOptions(into, chosen) {
  for (const page of missionfixCodePages) {
    const option = document.createElement('option');
    option.value = String(page.codePage);
    option.textContent = page.title;
    into.append(option);
  }
  into.value = String(chosen);
}

codePageOptions(select, rememberedCodePage());
select.addEventListener('change', () => {
  try {
    localStorage.setItem(codePageKey, select.value);
  } catch (error) {
    // Not remembered, then.
  }
});

// The session's rows by id, in the order shown.
/** @type {Map<number, Row>} */
const rows = new Map();
let nextId = 1;
let ready = false;
// Download all's zip, while it is made, and its address once made; a zip begun before a Clear
// is not offered after it.
let zipping = false;
/** @type {string | null} */
let zipUrl = null;
let clears = 0;
// The outputs saved: each download clicked, and each file of a zip made (the page is not told
// more). Leaving the page asks first while a mission waits or is at work, or while a repaired
// mission has a file saved neither alone nor in a zip: the browser lets them go with the page.
/** @type {WeakSet<Blob>} */
const savedOutputs = new WeakSet();
// Whether the lands are folded (the list has been long since the last Clear), and whether the
// list shows only the rows that ended otherwise than OK!.
let folding = false;
let failuresOnly = false;

/** @param {number} bytes */
function mebibytes(bytes) {
  return (bytes / 1048576).toFixed(1) + ' MiB';
}

// A size beyond a limit, rounded up: a mission a byte over 512 MiB reads 512.1 MiB, never the
// limit itself. bytes * 10 / 2^20 is exact in a double.
/** @param {number} bytes */
function mebibytesUp(bytes) {
  return (Math.ceil(bytes * 10 / 1048576) / 10).toFixed(1) + ' MiB';
}

// The page's limit as the worker keeps it, a whole number of MiB.
/** @param {number} largest */
function limitWords(largest) {
  return (largest / 1048576) + ' MiB';
}

/**
 * @template {keyof HTMLElementTagNameMap} K
 * @param {K} tag
 * @param {string} [className]
 * @param {string} [text]
 * @returns {HTMLElementTagNameMap[K]}
 */
function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

/**
 * @param {number} count
 * @param {string} one
 * @param {string} many
 */
function plural(count, one, many) {
  return count + ' ' + (count === 1 ? one : many);
}

// The status line, the page's one live region. What it says of a progress (a mission read, the
// zip made) waits while the last progress was said less than kAnnounceInterval ago, so that a
// screen reader is not kept talking; every other change is said at once. What it shows of a
// progress moves with the bar instead, in a part of its own that screen readers are not told
// (aria-hidden), while the part they are told is hidden from the eye: a figure said once and
// shown for seconds fell behind the bar (1.0 MiB read, said at the first piece, while the bar
// stood at a third), and what is shown and what the bar shows are the same figure, made once.
/** @type {{saidAt: number, pending: string | null, timer: number}} */
const announcing = {saidAt: -Infinity, pending: null, timer: 0};
const statusSaid = element('span', '', statusLine.textContent ?? '');
const statusShown = element('span');
statusShown.setAttribute('aria-hidden', 'true');
statusShown.hidden = true;
statusLine.replaceChildren(statusSaid, statusShown);

/** @param {string} text */
function say(text) {
  stopAnnouncing();
  statusShown.hidden = true;
  statusShown.textContent = '';
  statusSaid.classList.remove('visually-hidden');
  statusSaid.textContent = text;
}

function stopAnnouncing() {
  clearTimeout(announcing.timer);
  announcing.timer = 0;
  announcing.pending = null;
}

/** @param {string} text */
function sayProgress(text) {
  statusShown.textContent = text;
  statusShown.hidden = false;
  statusSaid.classList.add('visually-hidden');
  announceProgress(text);
}

/** @param {string} text */
function announceProgress(text) {
  const wait = announcing.saidAt + kAnnounceInterval - performance.now();
  if (wait <= 0) {
    stopAnnouncing();
    statusSaid.textContent = text;
    announcing.saidAt = performance.now();
    return;
  }
  announcing.pending = text;
  if (!announcing.timer) {
    announcing.timer = setTimeout(() => {
      announcing.timer = 0;
      if (announcing.pending !== null) announceProgress(announcing.pending);
    }, wait);
  }
}

function invitation() {
  return matchMedia('(hover: none) and (pointer: coarse)').matches ?
    'Choose missions.' : 'Choose or drop missions.';
}

/**
 * The session counted: its rows, by state; those still to be repaired (waiting or working) and
 * those that ended otherwise than OK!; the bytes of the repaired ones' files; and the names of
 * the first few not repaired, in the rows' order.
 * @typedef {object} Tally
 * @property {number} all
 * @property {Record<Row['state'], number>} counts
 * @property {number} toDo
 * @property {number} notRepaired
 * @property {number} bytes
 * @property {string[]} named
 * @returns {Tally}
 */
function tally() {
  /** @type {Record<Row['state'], number>} */
  const counts = {waiting: 0, working: 0, ok: 0, fail: 0, refused: 0};
  let bytes = 0;
  /** @type {string[]} */
  const named = [];
  for (const entry of rows.values()) {
    ++counts[entry.state];
    if (entry.state === 'ok') {
      for (const output of entry.outputs) bytes += output.blob.size;
    } else if (entry.state !== 'waiting' && entry.state !== 'working' && named.length < kFailuresNamed) {
      named.push(entry.file.name);
    }
  }
  return {all: rows.size, counts, toDo: counts.waiting + counts.working,
          notRepaired: counts.fail + counts.refused, bytes, named};
}

// The whole session in words: what is still waiting, or how it ended, counted by result and
// naming the first few not repaired.
/** @param {Tally} session */
function sessionWords({all, counts, toDo, notRepaired, named}) {
  if (toDo > 0) {
    const done = all - toDo;
    return 'Repairing ' + plural(toDo, 'mission', 'missions') +
           (done > 0 ? ' (' + done + ' of ' + all + ' done)…' : '…');
  }
  const words = 'Done: ' + plural(all, 'mission', 'missions');
  if (notRepaired === 0) return words + '.';
  const results = /** @type {[number, string, string][]} */ ([
    [counts.ok, 'repaired', 'repaired'], [counts.fail, 'failed', 'failed'],
    [counts.refused, 'refused', 'refused'],
  ]).filter(([count]) => count > 0).map(([count, one, many]) => plural(count, one, many));
  const more = notRepaired - named.length;
  return words + ': ' + results.join(', ') + '. Not repaired: ' + named.join(', ') +
         (more > 0 ? ' and ' + more + ' more; Failures only lists them all.' : '.');
}

function showSession() {
  const session = tally();
  const repaired = session.counts.ok;
  sessionBar.hidden = session.all === 0;
  downloadAll.disabled = repaired === 0 || zipping;
  sessionSummary.textContent = repaired === 0 ? 'Nothing repaired yet.' :
    plural(repaired * 2, 'file', 'files') + ' of ' +
    plural(repaired, 'repaired mission', 'repaired missions') + ', ' + mebibytes(session.bytes);
  showNoFailures(session);
  if (!ready) return;
  // The count of what is done is told as a mission's progress is: hundreds of missions end
  // a few milliseconds apart.
  if (session.toDo > 0 && session.all > session.toDo) sayProgress(sessionWords(session));
  else say(session.all === 0 ? 'Ready. ' + invitation() : sessionWords(session));
}

// Failures only: the list shows the rows that ended otherwise than OK! (failed, refused, a
// folder), a row that arrives following the view as soon as its result is known; while none
// did, a line says so instead of an empty list. The status still counts the whole session.
/** @param {boolean} on */
function showFailuresOnly(on) {
  failuresOnly = on;
  failuresOnlyButton.setAttribute('aria-pressed', String(on));
  list.classList.toggle('failures-only', on);
  list.setAttribute('aria-label', on ? 'Missions of this session not repaired' :
                                       'Missions of this session');
}

/** @param {Tally} session */
function showNoFailures({all, toDo, notRepaired}) {
  noFailures.hidden = !failuresOnly || all === 0 || notRepaired > 0;
  if (noFailures.hidden) return;
  noFailures.textContent = toDo > 0 ?
    'No mission has failed so far: ' + (all - toDo) + ' of ' + all + ' done.' :
    'No mission failed: ' + plural(all, 'mission is', 'missions are') + ' repaired.';
}

// One plain sentence for a failure: what the exact line means and what to do. The line itself
// stays as the program prints it.
/**
 * @param {Row} entry
 * @param {string} line
 */
function explanationOf(entry, line) {
  if (line.startsWith('FAIL:Stream read error')) {
    if (entry.readFailed) {
      return 'The browser could not read this file: it may be a folder, or a file that was ' +
             'moved, changed or removed after it was chosen. Choose the mission again.';
    }
    return 'The file ends before a whole mission: it is cut short, or it is not a mission ' +
           'saved by the editor. Save it again in the editor, or choose the mission file itself.';
  }
  const tooLong = /^FAIL:Cannot create file "(.*)"\. The filename or extension is too long$/s
    .exec(line);
  if (tooLong) return nameTooLong(tooLong[1]);
  if (line.startsWith('FAIL:Cannot create file')) {
    return 'The page could not write this file into the folder: it may be open in another ' +
           'program, or a folder of that name may be there, or the browser no longer lets the ' +
           'page write there. Close it or move it away, and repair the folder again.';
  }
  if (line.startsWith('FAIL:Stream write error') || line.startsWith('FAIL:Out of memory')) {
    return 'The browser did not give the page the memory this mission needs. Close other tabs ' +
           'or clear the list, and try again; or use the missionfix program.';
  }
  return 'The page itself failed on this mission. Reload the page and try again; if it fails ' +
         'again, use the missionfix program.';
}

// Which limit the output's name passed (web_entry.cpp refuses it before the run): 255 UTF-16
// units, which every common file system keeps to, or else 255 bytes of UTF-8, which Linux's and
// macOS's do. A name of more than 255 units is always more than 255 bytes too.
/** @param {string} output */
function nameTooLong(output) {
  const units = output.length;
  const bytes = new TextEncoder().encode(output).length;
  const file = output.endsWith('.bmp') ? 'picture' : 'repaired copy';
  const limit = units > kLongestName ?
    units + ' characters, more than the ' + kLongestName + ' a file system takes' :
    bytes + ' bytes of UTF-8 (' + units + ' characters), more than the ' + kLongestName +
    ' bytes Linux and macOS take';
  return 'The mission\'s name is too long: its ' + file + ' would have a name of ' + limit +
         '. Rename the mission shorter and choose it again.';
}

/**
 * @param {File} file
 * @param {FileSystemDirectoryHandle | null} [target]  the folder to write its files into
 */
function addRow(file, target = null) {
  const id = nextId++;
  const row = element('li', 'mission');
  row.dataset.name = file.name;
  row.append(element('h3', '', file.name));
  const line = element('p', 'line', 'waiting');
  const bar = element('progress');
  bar.hidden = true;
  bar.setAttribute('aria-label', 'Reading ' + file.name);
  row.append(line, bar);
  list.append(row);
  /** @type {Row} */
  const entry = {id, row, line, bar, file, size: -1, state: 'waiting', result: null,
                 urls: new Map(), outputs: [], codePage: 0, run: 0, readFailed: null, target,
                 land: null, landAsked: false};
  rows.set(id, entry);
  if (!folding && rows.size > kShortList) foldLands();
  send(entry, Number(select.value));
  return entry;
}

/**
 * @param {Row} entry
 * @param {number} codePage
 */
function send(entry, codePage) {
  entry.state = 'waiting';
  entry.codePage = codePage;
  entry.row.setAttribute('aria-busy', 'true');
  work();
}

// One address for each of the row's files, however many places show it: making one waits for
// the browser, which may still be taking in the file's bytes.
/**
 * @param {Row} entry
 * @param {Blob} blob
 */
function objectUrl(entry, blob) {
  let url = entry.urls.get(blob);
  if (url === undefined) {
    url = URL.createObjectURL(blob);
    entry.urls.set(blob, url);
  }
  return url;
}

/**
 * @param {Row} entry
 * @param {Output} file
 */
function download(entry, file) {
  const link = element('a', 'download', 'Download ' + file.name);
  link.href = objectUrl(entry, file.blob);
  link.download = file.name;
  link.addEventListener('click', () => savedOutputs.add(file.blob));
  return link;
}

/**
 * The land's picture, appended to the row.
 * @param {Row} entry
 * @param {Output} picture
 */
function showLand(entry, picture) {
  const name = entry.file.name;
  const figure = element('figure');
  // The land scrolls in its box at full size: the box is a named stop for the keyboard.
  const frame = element('div', 'land');
  frame.setAttribute('role', 'region');
  frame.setAttribute('aria-label', 'Land of ' + name);
  frame.tabIndex = 0;
  const image = element('img');
  image.src = objectUrl(entry, picture.blob);
  image.alt = 'The land of ' + name + ', 1920 by 696 pixels';
  image.width = 1920;
  image.height = 696;
  frame.append(image);
  const caption = element('figcaption');
  // One name and one state: the button says what it does for which land, and whether it is on.
  const toggle = element('button', 'full-size', 'Full size');
  toggle.type = 'button';
  toggle.setAttribute('aria-label', 'Full size: land of ' + name);
  toggle.setAttribute('aria-pressed', 'false');
  toggle.addEventListener('click', () => {
    toggle.setAttribute('aria-pressed', String(frame.classList.toggle('full')));
  });
  caption.append(toggle);
  figure.append(frame, caption);
  entry.row.append(figure);
  return figure;
}

// What stands for the row's land: its picture, or in a long list a button beside the downloads
// that shows it (and then the land box takes the keyboard's focus), unless it was asked for.
/** @param {Row} entry */
function placeLand(entry) {
  entry.land?.remove();
  if (!folding || entry.landAsked) {
    entry.land = showLand(entry, entry.outputs[1]);
    return;
  }
  const show = element('button', 'show-land', 'Show land');
  show.type = 'button';
  show.setAttribute('aria-label', 'Show land of ' + entry.file.name);
  show.addEventListener('click', () => {
    entry.landAsked = true;
    placeLand(entry);
    /** @type {HTMLElement | null | undefined} */ (entry.land?.querySelector('.land'))?.focus();
  });
  entry.row.querySelector('.downloads')?.append(show);
  entry.land = show;
}

// The list has grown long: the lands shown until now fold too, but for those asked for; the
// keyboard's focus, if in one, goes to its button.
function foldLands() {
  folding = true;
  for (const entry of rows.values()) {
    if (entry.state !== 'ok' || entry.landAsked || !entry.land) continue;
    const focused = entry.land.contains(document.activeElement);
    placeLand(entry);
    if (focused) entry.land.focus();
  }
}

// A name with characters the code page lacks: said, with the pages that hold it whole, and a
// repair again in the page chosen.
/**
 * @param {Row} entry
 * @param {number[]} holdingPages
 */
function showNameLost(entry, holdingPages) {
  const {file, codePage} = entry;
  const box = element('div', 'lost');
  const words = 'The mission\'s name has characters that ' + titleOfCodePage(codePage) +
                ' lacks: the NAME chunk holds "?" for each. ';
  box.append(element('p', '', words + (holdingPages.length > 0 ?
    'Code pages that hold the whole name: ' + holdingPages.map(titleOfCodePage).join(', ') + '.' :
    'None of the code pages here holds the whole name; rename the mission to keep it.')));
  const form = element('p', 'again');
  const label = element('label', '', 'Code page ');
  const choice = element('select');
  codePageOptions(choice, holdingPages.length > 0 ? holdingPages[0] : codePage);
  label.append(choice);
  const again = element('button', '', 'Repair again');
  again.type = 'button';
  // Named as it reads, then for which mission (WCAG 2.5.3: a spoken command finds it).
  again.setAttribute('aria-label', 'Repair again: ' + file.name);
  again.addEventListener('click', () => repairAgain(entry, Number(choice.value)));
  form.append(label, ' ', again);
  box.append(form);
  entry.row.append(box);
}

/**
 * @param {Row} entry
 * @param {number} codePage
 */
function repairAgain(entry, codePage) {
  forgetOutputs(entry);
  forgetRuns([entry.run]);
  const {row, line, bar} = entry;
  row.replaceChildren(/** @type {ChildNode} */ (row.firstChild), line, bar);
  row.removeAttribute('data-result');
  row.removeAttribute('data-code-page');
  line.className = 'line';
  line.textContent = 'waiting';
  send(entry, codePage);
  showSession();
  // The button is gone with the row's old result: the keyboard stays on the row.
  line.tabIndex = -1;
  line.focus();
}

/** @param {Row} entry */
function forgetOutputs(entry) {
  for (const url of entry.urls.values()) URL.revokeObjectURL(url);
  entry.urls.clear();
  entry.outputs = [];
}

/**
 * @param {Row} entry
 * @param {Result} result
 */
function showResult(entry, result) {
  const {row, line, bar, file} = entry;
  entry.result = result;
  bar.hidden = true;
  row.removeAttribute('aria-busy');
  if ('refused' in result) {
    entry.state = 'refused';
    line.className = 'line refused';
    const {size, largest} = result.refused;
    line.textContent =
      'Not repaired here: ' + file.name + ' is over ' + limitWords(largest) + ' (' +
      size.toLocaleString('en-US') + ' bytes, ' + mebibytesUp(size) + '), more than the page ' +
      'takes. Use the missionfix program for it.';
  } else {
    line.textContent = result.line;
    const ok = result.line === 'OK!';
    entry.state = ok ? 'ok' : 'fail';
    line.className = 'line ' + entry.state;
    row.dataset.codePage = String(result.codePage);
    if (ok) {
      row.append(element('p', 'code-page', 'Name written in code page ' +
                         titleOfCodePage(result.codePage) + '.'));
      if (result.holdingPages) showNameLost(entry, result.holdingPages);
      entry.outputs = result.outputs ?? [];
      const [repaired, picture] = entry.outputs;
      if (entry.target) {
        row.append(element('p', 'written', 'Written into the folder ' + entry.target.name + ': ' +
                           repaired.name + ', ' + picture.name + '.'));
      }
      const links = element('p', 'downloads');
      links.append(download(entry, repaired), download(entry, picture));
      row.append(links);
      entry.land = null;
      placeLand(entry);
    } else {
      row.append(element('p', 'explain', explanationOf(entry, result.line)));
    }
  }
  row.dataset.result = entry.state;
  showSession();
}

// The worker, and its calls (calls.js): one at a time, ended at Clear and after any failure
// beyond the core's own, and started anew. Its script is the page's own text, given an address
// once.
const workerUrl = URL.createObjectURL(new Blob([pageElement('worker-source', HTMLScriptElement).text],
                                               {type: 'text/javascript'}));
// The core's WebAssembly, compiled once for every worker: a module left to load it would fetch
// it, which file:// and the page's content policy refuse, and a worker started on the module
// the others ran starts at once, on code the browser has made faster as they ran.
const coreModule = WebAssembly.compile(
  Uint8Array.from(atob(pageElement('core-wasm', HTMLScriptElement).text), (c) => c.charCodeAt(0)));
// The page's folder of its own files, where the browser gives the worker private files (worker.js
// says so), named for this page and locked for as long as it is open, so that a page opened
// later removes it only once this one is gone.
const folder = Array.from(crypto.getRandomValues(new Uint8Array(12)),
                          (byte) => byte.toString(16).padStart(2, '0')).join('');
/** @type {Promise<void>} */
const folderLock = navigator.locks ?
  new Promise((resolve) => {
    navigator.locks.request('missionfix-page-' + folder, () => {
      resolve();
      return new Promise(() => {});
    }).catch(resolve);
  }) : Promise.resolve();
// The outputs as Blobs whatever the browser offers: the page's tests choose it so.
const sinkChosen = new URLSearchParams(location.search).get('sink') === 'blob' ? 'blob' : 'any';
let worker = startWorker(true);

// emptied: whether the page's folder is emptied first (no row holds its files).
/** @param {boolean} emptied */
function startWorker(emptied) {
  const started = new Worker(workerUrl);
  const calls = missionfixCalls(started, {read: serveRead});
  const failed = (/** @type {string} */ words) => calls.failWaiting(new Error(words));
  started.onerror = (event) => {
    event.preventDefault();
    failed(event.message || 'the page\'s worker failed');
  };
  started.onmessageerror = () => failed('the page\'s worker sent what the page cannot read');
  const ready = Promise.all([coreModule, folderLock])
    .then(([core]) => calls.call('start', [{core, folder, sink: sinkChosen, emptied,
                                            codePage: Number(select.value)}]));
  return {worker: started, calls, ready};
}

function endWorker() {
  worker.worker.terminate();
  worker.calls.failWaiting(new Error('the page\'s worker was ended'));
}

// The page's own files of these runs are removed (where the worker has them).
/** @param {number[]} runs */
function forgetRuns(runs) {
  const current = worker;
  current.ready.then(() => current.calls.call('forget', [{runs}])).catch(() => {});
}

// The missions waiting, repaired one after another, each by one call of the worker's.
let working = false;
let lastRun = 0;
// The missions being read for the worker, by run.
const readings = new Map();

async function work() {
  if (working) return;
  working = true;
  try {
    for (let entry; (entry = nextWaiting());) await repairRow(entry);
  } finally {
    working = false;
  }
}

function nextWaiting() {
  for (const entry of rows.values()) {
    if (entry.state === 'waiting') return entry;
  }
  return null;
}

/** @param {Row} entry */
async function repairRow(entry) {
  const run = ++lastRun;
  // The size the mission has when its repair first starts, kept for a repair again: a browser
  // may tell the size of a file changed since anew, and the mission is read as the file it was.
  // Not when chosen: Chromium asks its browser process for each file's size, some 0.15 ms a file,
  // which for hundreds chosen at once held up the page's first frame.
  if (entry.size < 0) entry.size = entry.file.size;
  const {file, size, codePage} = entry;
  Object.assign(entry, {run, state: 'working', readFailed: null});
  entry.line.textContent = 'working';
  const reading = openReading(entry, run);
  readings.set(run, reading);
  const repairing = worker;
  let result;
  try {
    await repairing.ready;
    result = await repairing.calls.call('repair', [{run, name: file.name, size, codePage,
                                                    folder: entry.target}]);
  } catch (error) {
    result = {line: 'FAIL:' + missionfixMessageOf(error), codePage};
    // Cleared meanwhile, when the worker is no longer this one: Clear started the next.
    if (repairing === worker) {
      endWorker();
      worker = startWorker(false);
      forgetRuns([run]);
    }
  } finally {
    readings.delete(run);
    stopReading(reading);
  }
  // A row cleared while the worker had it is shown no more.
  if (rows.get(entry.id) !== entry || entry.run !== run) return;
  showResult(entry, result);
}

// A mission's File as a byte stream, read into the buffers the worker lends (worker.js says
// why here): with a reader that fills the buffer itself where the engine has one, else from
// the chunks the engine gives.
/**
 * A mission being read for one run: its stream's reader, what is left of the chunk it gave last
 * (a default reader's), whether it has ended, the reads answered in the order asked (chain), the
 * bytes asked and read, when the progress was shown last, and why the stream could not be made.
 * @typedef {object} Reading
 * @property {Row} entry
 * @property {number} run
 * @property {ReadableStreamBYOBReader | ReadableStreamDefaultReader<Uint8Array> | null} reader
 * @property {boolean} byob
 * @property {Uint8Array | null} leftover
 * @property {boolean} done
 * @property {Promise<unknown>} chain
 * @property {number} asked
 * @property {number} read
 * @property {number} shown
 * @property {unknown} failure
 */
/**
 * @param {Row} entry
 * @param {number} run
 * @returns {Reading}
 */
function openReading(entry, run) {
  /** @type {Reading} */
  const reading = {entry, run, reader: null, byob: false, leftover: null, done: false,
                   chain: Promise.resolve(), asked: 0, read: 0, shown: 0, failure: null};
  try {
    const stream = entry.file.stream();
    try {
      reading.reader = stream.getReader({mode: 'byob'});
      reading.byob = true;
    } catch (error) {
      reading.reader = stream.getReader();
    }
  } catch (error) {
    reading.failure = error;
  }
  return reading;
}

// Fills `length` bytes of buffer from the stream's next bytes; answers the buffer (a BYOB read
// hands over the one it is given and gives it back) and how much of it was filled, less only at
// the end.
/**
 * @param {Reading} reading
 * @param {ArrayBuffer} buffer
 * @param {number} length
 * @returns {Promise<{buffer: ArrayBuffer, filled: number}>}
 */
async function fill(reading, buffer, length) {
  if (reading.failure) throw reading.failure;
  let filled = 0;
  if (reading.byob) {
    const reader = /** @type {ReadableStreamBYOBReader} */ (reading.reader);
    while (filled < length && !reading.done) {
      const {value, done} = await reader.read(new Uint8Array(buffer, filled, length - filled));
      // The buffer read into, handed back: the File's bytes are never shared memory.
      buffer = value ? /** @type {ArrayBuffer} */ (value.buffer) : new ArrayBuffer(buffer.byteLength);
      filled += value ? value.byteLength : 0;
      reading.done = done;
    }
    return {buffer, filled};
  }
  const reader = /** @type {ReadableStreamDefaultReader<Uint8Array>} */ (reading.reader);
  const into = new Uint8Array(buffer, 0, length);
  while (filled < length) {
    if (!reading.leftover || reading.leftover.length === 0) {
      if (reading.done) break;
      const {value, done} = await reader.read();
      reading.done = done;
      reading.leftover = value || null;
      continue;
    }
    const n = Math.min(length - filled, reading.leftover.length);
    into.set(reading.leftover.subarray(0, n), filled);
    reading.leftover = reading.leftover.subarray(n);
    filled += n;
  }
  return {buffer, filled};
}

// The worker's read of a mission, answered with the buffer filled and given back. The reads of
// one run are asked in order, end to end, and filled in that order from the File's stream.
/** @param {{run: number, offset: number, length: number, buffer: ArrayBuffer}} read */
function serveRead({run, offset, length, buffer}) {
  const reading = readings.get(run);
  if (!reading) throw new Error('no mission is read as run ' + run);
  if (offset !== reading.asked) throw new Error('a read out of order, at ' + offset);
  reading.asked = offset + length;
  const {entry} = reading;
  const answered = reading.chain.then(async () => {
    try {
      const filled = await fill(reading, buffer, length);
      reading.read += filled.filled;
      // The file ends before the size it had when chosen: it changed since.
      if (filled.filled < length) entry.readFailed = 'the file ended before its size';
      showProgress(entry, reading);
      return new MissionfixTransfer({buffer: filled.buffer, length: filled.filled}, [filled.buffer]);
    } catch (error) {
      entry.readFailed = String(error);
      throw error;
    }
  });
  reading.chain = answered.catch(() => {});
  return answered;
}

/**
 * @param {Row} entry
 * @param {Reading} reading
 */
function showProgress(entry, reading) {
  const {bar, line, file, size} = entry;
  // A read asked ahead may end after its run has: the row shows its result by then.
  if (entry.state !== 'working' || entry.run !== reading.run) return;
  const now = performance.now();
  if (now - reading.shown < kProgressInterval && reading.read < size) return;
  reading.shown = now;
  // The bar, the row's words and the status's, from one figure at one moment.
  const words = mebibytes(reading.read) + ' of ' + mebibytes(size) + ' read';
  bar.hidden = false;
  bar.max = size;
  bar.value = reading.read;
  bar.setAttribute('aria-valuetext', words);
  line.textContent = 'working: ' + words;
  sayProgress('Repairing ' + file.name + ': ' + words + '.');
}

// The mission's stream is let go once its reads are answered.
/** @param {Reading} reading */
function stopReading(reading) {
  reading.chain.then(() => {
    if (reading.reader && !reading.done) reading.reader.cancel().catch(() => {});
  });
}

// Clear: every row goes, with the addresses of its files, so that the browser may free them;
// the missions still waiting are not run.
function clearSession() {
  for (const entry of rows.values()) forgetOutputs(entry);
  rows.clear();
  list.replaceChildren();
  folderList.replaceChildren();
  folding = false;
  showFailuresOnly(false);
  forgetZip();
  ++clears;
  zipping = false;
  // The mission at work, if any, ends with its worker; the next worker empties the page's folder.
  endWorker();
  worker = startWorker(true);
  showSession();
  input.focus();
}

// Download all: one zip of every repaired copy and picture of the session, in the order of the
// rows. The zip is made of the files' own Blobs, so it costs next to no memory of its own; its
// address is kept until the next zip or Clear, for the browser to save from.
function forgetZip() {
  if (zipUrl) URL.revokeObjectURL(zipUrl);
  zipUrl = null;
}

/** @param {Date} date */
function zipName(date) {
  const two = (/** @type {number} */ n) => String(n).padStart(2, '0');
  return 'missionfix-' + date.getFullYear() + '-' + two(date.getMonth() + 1) + '-' +
         two(date.getDate()) + '-' + two(date.getHours()) + two(date.getMinutes()) + '.zip';
}

async function downloadAllAsZip() {
  const files = [];
  for (const entry of rows.values()) {
    if (entry.state === 'ok') files.push(...entry.outputs);
  }
  if (files.length === 0 || zipping) return;
  zipping = true;
  showSession();
  const date = new Date();
  const session = clears;
  try {
    const zip = await missionfixZip(files, {
      date,
      onProgress: (done, total) => {
        if (session === clears) {
          sayProgress('Making the zip: ' + mebibytes(done) + ' of ' + mebibytes(total) + ' read.');
        }
      },
    });
    if (session !== clears) return;
    forgetZip();
    zipUrl = URL.createObjectURL(zip);
    const link = element('a');
    link.href = zipUrl;
    link.download = zipName(date);
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    for (const file of files) savedOutputs.add(file.blob);
    zipping = false;
    showSession();
    // The page is not told whether or where the browser saved it, or whether its user
    // cancelled: what it knows is that the zip is made and handed over.
    say('Zip made and given to your browser to save: ' + link.download + ', ' +
        plural(files.length, 'file', 'files') + ', ' + mebibytes(zip.size) + '.');
  } catch (error) {
    if (session !== clears) return;
    zipping = false;
    showSession();
    say('The zip could not be made: ' + missionfixMessageOf(error) +
        '. Download the files one by one instead.');
  }
}

// Ready once the first worker is: the limit it keeps is the page's.
worker.ready.then(({largest, sink}) => {
  ready = true;
  // Where the outputs go, for the page's tests: 'blob', or 'private' files; and when the page
  // was ready, on its clock, for its bench.
  document.documentElement.dataset.outputs = sink;
  performance.mark('missionfix-ready');
  pageElement('largest', HTMLSpanElement).textContent = limitWords(largest);
  showSession();
}, (error) => say('The page could not start its repair code: ' + missionfixMessageOf(error)));

// Folders in: each of a folder's missions becomes a row, its subfolders are not entered, and the
// program's own outputs of another file there (NAME._XY, NAME.bmp, named by the core) are passed
// by. Where the browser lets the page write into the folder (a folder handle with permission to
// write: Chromium's folder picker, or a folder dropped there), each mission's repaired copy and
// picture are written beside it under the program's names, as the program writes them; elsewhere
// they are offered as downloads, as for missions chosen one by one.

/**
 * What a folder holds, as far as the page looks: its files and how many folders it holds.
 * @typedef {{files: File[], folders: number}} FolderListing
 */

/**
 * A folder handle's files and folders (the File System Access API).
 * @param {FileSystemDirectoryHandle} handle
 * @returns {Promise<FolderListing>}
 */
async function listHandle(handle) {
  /** @type {File[]} */
  const files = [];
  let folders = 0;
  // @ts-ignore: a folder's handle is an async iterable of its entries.
  for await (const entry of handle.values()) {
    if (entry.kind === 'file') files.push(await entry.getFile());
    else ++folders;
  }
  return {files: byName(files), folders};
}

/**
 * A folder entry's files and folders (a drop's webkitGetAsEntry), read in the batches the
 * browser gives until it gives none.
 * @param {FileSystemDirectoryEntry} entry
 * @returns {Promise<FolderListing>}
 */
async function listEntry(entry) {
  const reader = entry.createReader();
  /** @type {File[]} */
  const files = [];
  let folders = 0;
  for (;;) {
    /** @type {FileSystemEntry[]} */
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) break;
    for (const item of batch) {
      if (item.isFile) {
        const fileEntry = /** @type {FileSystemFileEntry} */ (item);
        files.push(await new Promise((resolve, reject) => fileEntry.file(resolve, reject)));
      } else {
        ++folders;
      }
    }
  }
  return {files: byName(files), folders};
}

/**
 * A folder input's files (webkitdirectory), which hold its subfolders' files too, each with its
 * path from the folder chosen: the folder's own and the names of its subfolders.
 * @param {File[]} chosen
 * @returns {{name: string, listing: FolderListing}}
 */
function listInputFolder(chosen) {
  /** @type {File[]} */
  const files = [];
  const folders = new Set();
  let name = '';
  for (const file of chosen) {
    const parts = (file.webkitRelativePath || file.name).split('/');
    name = parts[0];
    if (parts.length <= 2) files.push(file);
    else folders.add(parts[1]);
  }
  return {name, listing: {files: byName(files), folders: folders.size}};
}

/** @param {File[]} files */
function byName(files) {
  return files.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

// Whether the page may write into a folder the user gave: asked of the browser, which may ask
// the user; any answer but yes is no.
/** @param {FileSystemDirectoryHandle} handle */
async function mayWrite(handle) {
  const asked = {mode: 'readwrite'};
  try {
    // @ts-ignore: the permission calls of folder handles are missing from TypeScript's types.
    if (await handle.queryPermission(asked) === 'granted') return true;
    // @ts-ignore: as above.
    return await handle.requestPermission(asked) === 'granted';
  } catch (error) {
    return false;
  }
}

/**
 * A folder taken: its missions become rows, written into the folder where the browser gives it to
 * write into (`target`, once the user has answered the browser), and a line of the folders' list
 * says what was taken, what passed by and where the files go.
 * @param {string} name
 * @param {Promise<FolderListing>} listing
 * @param {Promise<FileSystemDirectoryHandle | null>} target
 */
async function takeFolder(name, listing, target = Promise.resolve(null)) {
  const note = element('li', 'folder', 'Reading the folder ' + name + '…');
  folderList.append(note);
  const session = clears;
  let listed;
  /** @type {Set<string>} */
  let outputs;
  /** @type {FileSystemDirectoryHandle | null} */
  let writable;
  try {
    listed = await listing;
    outputs = await outputNamesOf(listed.files.map((file) => file.name));
    note.textContent = 'Waiting for the browser\'s permission to write into the folder ' + name + '…';
    writable = await target;
  } catch (error) {
    if (session === clears) {
      note.textContent = 'The folder ' + name + ' could not be read: ' + missionfixMessageOf(error) +
                         '. Drop or choose its missions instead.';
    }
    return;
  }
  if (session !== clears) return;
  const missions = listed.files.filter((file) => !outputs.has(file.name.toLowerCase()));
  const passed = [];
  if (listed.folders > 0) passed.push(plural(listed.folders, 'subfolder', 'subfolders'));
  const made = listed.files.length - missions.length;
  if (made > 0) passed.push(plural(made, 'file', 'files') + ' the program made of another');
  note.textContent = 'Folder ' + name + ': ' + plural(missions.length, 'mission', 'missions') +
    (passed.length > 0 ? '; passed by: ' + passed.join(' and ') : '') + '. ' +
    (writable ? 'Each repaired copy and picture is written into the folder, beside its mission, ' +
              'and offered as a download too.' :
              'The repaired copies and pictures are offered as downloads: this browser does not ' +
              'let the page write into a folder. Download all saves them in one zip.');
  for (const file of missions) addRow(file, writable);
  showSession();
}

/**
 * The folder handle, once the browser says whether the page may write into it.
 * @param {FileSystemDirectoryHandle} handle
 */
async function writableFolder(handle) {
  return await mayWrite(handle) ? handle : null;
}

// The names of the program's outputs of files of these names, in the code page chosen, as the
// core names them, in lower case (a folder on Windows tells names apart so).
/** @param {string[]} names */
async function outputNamesOf(names) {
  const asking = worker;
  await asking.ready;
  /** @type {[string, string][]} */
  const outputs = await asking.calls.call('names', [{names, codePage: Number(select.value)}]);
  return new Set(outputs.flat().map((output) => output.toLowerCase()));
}

// The folder picker, where the browser has one that gives a folder to write into; else a folder
// input, whose files are offered as downloads.
// @ts-ignore: showDirectoryPicker is missing from TypeScript's types.
if (typeof window.showDirectoryPicker === 'function') {
  pickFolder.hidden = false;
  folderHint.textContent = 'Repair a folder writes each mission\'s repaired copy and picture ' +
                           'into the folder, beside it, as the program does.';
  folderHint.hidden = false;
} else if ('webkitdirectory' in HTMLInputElement.prototype) {
  folderChoice.hidden = false;
  folderHint.textContent = 'This browser does not let the page write into a folder: a folder\'s ' +
                           'repaired copies and pictures are offered as downloads.';
  folderHint.hidden = false;
}
pickFolder.addEventListener('click', async () => {
  /** @type {FileSystemDirectoryHandle} */
  let handle;
  try {
    // @ts-ignore: as above.
    handle = await window.showDirectoryPicker({mode: 'readwrite'});
  } catch (error) {
    // Cancelled: nothing to take.
    return;
  }
  takeFolder(handle.name, listHandle(handle), writableFolder(handle));
});
folderInput.addEventListener('change', () => {
  const {name, listing} = listInputFolder(Array.from(folderInput.files ?? []));
  folderInput.value = '';
  if (name) takeFolder(name, Promise.resolve(listing));
});

// Missions in, each a row.
/** @param {FileList | File[]} files */
function take(files) {
  for (const file of Array.from(files)) addRow(file);
  if (files.length > 0) showSession();
}

// A drop: its files taken as missions, and its folders as folders, by the handle the browser
// gives where it has one (Chromium), so that the page may ask to write into it, else by the
// entry. The items are only there while the drop event runs: their handles and entries are asked
// for at once.
/** @param {DataTransfer} transfer */
function takeDrop(transfer) {
  const items = Array.from(transfer.items || []).filter((item) => item.kind === 'file');
  const files = Array.from(transfer.files);
  if (items.length !== files.length) {
    take(files);
    return;
  }
  /** @type {File[]} */
  const chosen = [];
  files.forEach((file, i) => {
    const entry = 'webkitGetAsEntry' in items[i] ? items[i].webkitGetAsEntry() : null;
    if (!entry || !entry.isDirectory) {
      chosen.push(file);
      return;
    }
    // @ts-ignore: getAsFileSystemHandle is missing from TypeScript's types.
    const handle = items[i].getAsFileSystemHandle ? items[i].getAsFileSystemHandle() : null;
    if (handle) {
      takeDroppedHandle(file.name, handle);
    } else {
      takeFolder(file.name, listEntry(/** @type {FileSystemDirectoryEntry} */ (entry)));
    }
  });
  take(chosen);
}

/**
 * @param {string} name
 * @param {Promise<FileSystemDirectoryHandle>} handle
 */
async function takeDroppedHandle(name, handle) {
  let folder;
  try {
    folder = await handle;
  } catch (error) {
    takeFolder(name, Promise.reject(error));
    return;
  }
  takeFolder(name, listHandle(folder), writableFolder(folder));
}

input.addEventListener('change', () => {
  take(input.files ?? []);
  input.value = '';
});
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  if (event.dataTransfer) takeDrop(event.dataTransfer);
});
// A file dropped beside the zone is taken too, instead of the browser opening it.
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  if (!(event.target instanceof Node && drop.contains(event.target))) {
    event.preventDefault();
    if (event.dataTransfer) takeDrop(event.dataTransfer);
  }
});
downloadAll.addEventListener('click', () => downloadAllAsZip());
clear.addEventListener('click', clearSession);

// A row whose files were written into its folder has them saved there.
function somethingToLose() {
  return Array.from(rows.values()).some((entry) =>
    entry.state === 'waiting' || entry.state === 'working' ||
    (entry.state === 'ok' && !entry.target &&
     entry.outputs.some((output) => !savedOutputs.has(output.blob))));
}
addEventListener('beforeunload', (event) => {
  if (!somethingToLose()) return;
  event.preventDefault();
  // Older engines ask only when the event is given a returnValue.
  event.returnValue = true;
});
failuresOnlyButton.addEventListener('click', () => {
  showFailuresOnly(!failuresOnly);
  showNoFailures(tally());
});
