// @ts-check
// The session's bar (Download all, Clear, Failures only, and what the repaired files come to)
// and the view of the list: all its rows, or with Failures only the rows that ended otherwise
// than OK! (failed, refused), rows arriving following the view as soon as their result is known;
// while none did, a line says so instead of an empty list. The status still counts the whole
// session. Failures only is the view's own choice, not the session's: Clear turns it off.

/** @typedef {import('./session.js').Session} Session */
/** @typedef {import('./words/words.js').Words} Words */

/**
 * Where the browser keeps the repaired files, said before missions are chosen: on disk, or in
 * its memory, with what the session may still take there.
 * @param {HTMLElement} line
 * @param {Session} session
 * @param {Words} words
 */
export function drawRoom(line, session, words) {
  const sink = session.ready?.sink;
  line.hidden = !sink;
  if (!sink) return;
  line.textContent = sink === 'blob' ?
    words.say('room.memory', {room: words.mebibytes(Math.max(0, session.memoryLimit - session.inMemory()))}) :
    words.say('room.disk');
}

export class SessionView {
  /**
   * @param {{bar: HTMLElement, summary: HTMLElement, downloadAll: HTMLButtonElement,
   *          clear: HTMLButtonElement, failuresOnly: HTMLButtonElement, noFailures: HTMLElement,
   *          list: HTMLElement}} elements
   * @param {Session} session
   * @param {{words: Words, cleared: () => void}} options  `cleared`: after the user's Clear
   */
  constructor(elements, session, {words, cleared}) {
    this.elements = elements;
    this.session = session;
    this.words = words;
    this.failuresOnly = false;
    elements.downloadAll.addEventListener('click', () => session.downloadAll());
    elements.clear.addEventListener('click', () => {
      session.clear();
      cleared();
    });
    elements.failuresOnly.addEventListener('click', () => {
      this.failuresOnly = !this.failuresOnly;
      this.draw();
    });
  }

  // Each part written only when it changes: the session changes a few times a mission, and a
  // part written again is the page laid out again.
  draw() {
    const {elements, session, words} = this;
    if (session.entries.size === 0) this.failuresOnly = false;
    const tally = session.tally();
    const repaired = tally.counts.ok;
    elements.bar.hidden = tally.all === 0;
    elements.downloadAll.disabled = repaired === 0 || session.zip.state === 'making';
    setText(elements.summary, repaired === 0 ? words.say('session.nothingRepaired') :
      words.say('session.files', {files: repaired * 2, missions: repaired, size: words.mebibytes(tally.bytes)}));
    setAttribute(elements.failuresOnly, 'aria-pressed', String(this.failuresOnly));
    elements.list.classList.toggle('failures-only', this.failuresOnly);
    setAttribute(elements.list, 'aria-label', words.say(this.failuresOnly ? 'list.failures' : 'list.all'));
    const {noFailures} = elements;
    noFailures.hidden = !this.failuresOnly || tally.all === 0 || tally.notRepaired > 0;
    if (noFailures.hidden) return;
    setText(noFailures, tally.toDo > 0 ?
      words.say('session.noFailureSoFar', {done: tally.all - tally.toDo, all: tally.all}) :
      words.say('session.noFailure', {all: tally.all}));
  }
}

/**
 * @param {HTMLElement} element
 * @param {string} text
 */
function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

/**
 * @param {HTMLElement} element
 * @param {string} name
 * @param {string} value
 */
function setAttribute(element, name, value) {
  if (element.getAttribute(name) !== value) element.setAttribute(name, value);
}
