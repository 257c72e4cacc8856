// @ts-check
// The status line, the page's one live region: what the session is doing, or how it ended,
// counted by result and naming the first few missions not repaired; a mission's reading and the
// zip's making while they go.
//
// What it says of a progress (a mission read, the zip made, the count of missions done while
// others wait) waits while the last progress was said less than kAnnounceInterval ago, so that a
// screen reader is not kept talking; every other change is said at once. What it shows of a
// progress moves with the row's bar instead, in a part of its own that screen readers are not
// told (aria-hidden), while the part they are told is hidden from the eye: a figure said once and
// shown for seconds fell behind the bar, and what is shown and what the bar shows are the same
// figure, made once.
import {element} from './dom.js';

/** The status tells a progress at most this often (milliseconds). */
export const kAnnounceInterval = 4000;
/**
 * The longest name the status names whole, in characters: a longer one is shortened in its
 * middle (its row names it whole), so that the status stays a line or two at a phone's width
 * and is read out in a breath.
 */
export const kLongestNamed = 48;

/** @typedef {import('./session.js').Session} Session */
/** @typedef {import('./session.js').Tally} Tally */
/** @typedef {import('./words/words.js').Words} Words */

export class StatusView {
  /**
   * @param {HTMLParagraphElement} line
   * @param {Session} session
   * @param {{words: Words, touch: () => boolean}} options  `touch`: whether the page is used by
   *   touch alone, where missions are chosen, not dropped
   */
  constructor(line, session, {words, touch}) {
    this.session = session;
    this.words = words;
    this.touch = touch;
    this.saidAt = -Infinity;
    /** @type {string | null} */
    this.pending = null;
    this.timer = 0;
    /** @type {import('./session.js').Change} the last change drawn, drawn again in another language */
    this.drawn = {};
    this.said = element('span', '', words.say('status.loading'));
    this.shown = element('span');
    this.shown.setAttribute('aria-hidden', 'true');
    this.shown.hidden = true;
    line.replaceChildren(this.said, this.shown);
  }

  /** @param {import('./session.js').Change} change */
  draw(change) {
    const {session, words} = this;
    this.drawn = change;
    if (!session.ready) {
      this.say(session.startFailure !== null ? words.say('status.startFailed', {message: session.startFailure}) :
                                               words.say('status.loading'));
      return;
    }
    if (change.zip) {
      this.drawZip();
      return;
    }
    const reading = change.entries?.find((entry) => entry.state === 'working' && entry.progress &&
                                                    entry.progress.read > 0);
    if (reading && reading.progress) {
      this.sayProgress(words.say('status.reading', {name: shortened(reading.file.name),
                                                    read: words.mebibytes(reading.progress.read),
                                                    size: words.mebibytes(reading.progress.size)}));
      return;
    }
    if (change.entries || change.list || change.ready) this.drawSession();
  }

  // What the status says now, in the language spoken now.
  redraw() {
    this.draw(this.drawn);
  }

  drawSession() {
    const tally = this.session.tally();
    // The count of what is done is told as a mission's progress is: hundreds of missions end
    // a few milliseconds apart.
    if (tally.toDo > 0 && tally.all > tally.toDo) this.sayProgress(this.sessionWords(tally));
    else this.say(tally.all === 0 ? this.words.say(this.touch() ? 'status.readyTouch' : 'status.ready') :
                                    this.sessionWords(tally));
  }

  drawZip() {
    const {words} = this;
    const zip = this.session.zip;
    if (zip.state === 'making') {
      this.sayProgress(words.say('status.zipping', {done: words.mebibytes(zip.done),
                                                    total: words.mebibytes(zip.total)}));
    } else if (zip.state === 'made') {
      // The page is not told whether or where the browser saved it, or whether its user
      // cancelled: what it knows is that the zip is made and handed over.
      this.say(words.say('status.zipMade', {name: zip.name, files: zip.files, size: words.mebibytes(zip.size)}));
    } else if (zip.state === 'failed') {
      this.say(words.say('status.zipFailed', {message: withoutFullStop(zip.message)}));
    } else {
      this.drawSession();
    }
  }

  /**
   * The whole session in words: what is still waiting, or how it ended, counted by result and
   * naming the first few not repaired.
   * @param {Tally} tally
   */
  sessionWords({all, counts, toDo, notRepaired, named}) {
    const {words} = this;
    if (toDo > 0) {
      const done = all - toDo;
      return done > 0 ? words.say('status.repairingDone', {toDo, done, all}) :
                        words.say('status.repairing', {toDo});
    }
    if (notRepaired === 0) return words.say('status.done', {all});
    const results = words.list(/** @type {[number, string][]} */ ([
      [counts.ok, 'count.repaired'], [counts.fail, 'count.failed'], [counts.refused, 'count.refused'],
    ]).filter(([count]) => count > 0).map(([count, id]) => words.say(id, {count})));
    const more = notRepaired - named.length;
    const names = words.list(named.map(shortened));
    return more > 0 ?
      words.say('status.doneNotRepairedMore', {all, results, named: names, more}) :
      words.say('status.doneNotRepaired', {all, results, named: names});
  }

  /** @param {string} text */
  say(text) {
    if (this.shown.hidden && this.said.textContent === text && !this.timer) return;
    this.stopAnnouncing();
    this.shown.hidden = true;
    this.shown.textContent = '';
    this.said.classList.remove('visually-hidden');
    this.said.textContent = text;
  }

  stopAnnouncing() {
    clearTimeout(this.timer);
    this.timer = 0;
    this.pending = null;
  }

  /** @param {string} text */
  sayProgress(text) {
    if (!this.shown.hidden && this.shown.textContent === text) return;
    this.shown.textContent = text;
    this.shown.hidden = false;
    this.said.classList.add('visually-hidden');
    this.announce(text);
  }

  /** @param {string} text */
  announce(text) {
    const wait = this.saidAt + kAnnounceInterval - performance.now();
    if (wait <= 0) {
      this.stopAnnouncing();
      this.said.textContent = text;
      this.saidAt = performance.now();
      return;
    }
    this.pending = text;
    if (!this.timer) {
      this.timer = setTimeout(() => {
        this.timer = 0;
        if (this.pending !== null) this.announce(this.pending);
      }, wait);
    }
  }
}

/**
 * A name as the status names it: whole up to kLongestNamed characters, else its beginning and
 * its end (where its extension is) around an ellipsis.
 * @param {string} name
 */
export function shortened(name) {
  const characters = Array.from(name);
  if (characters.length <= kLongestNamed) return name;
  const kept = kLongestNamed - 1;
  const head = Math.ceil(kept / 2);
  return `${characters.slice(0, head).join('')}…${characters.slice(characters.length - (kept - head)).join('')}`;
}

/**
 * A message put into a sentence of the page's own, which ends it: the browser's own full stop
 * goes.
 * @param {string} message
 */
export function withoutFullStop(message) {
  return message.replace(/\.+$/, '');
}
