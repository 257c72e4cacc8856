// @ts-check
// The session's notes, above its rows: a line for each folder taken (being read, waiting for the
// browser's permission to write into it, taken with what was passed by and where the files go,
// or why it could not be read) and for each launch of missions an installed app was opened with.
import {element} from './dom.js';
import {withoutFullStop} from './status_view.js';

/** @typedef {import('./session.js').Session} Session */
/** @typedef {import('./session.js').Note} Note */
/** @typedef {import('./words/words.js').Words} Words */

export class NotesView {
  /**
   * @param {HTMLUListElement} list
   * @param {Session} session
   * @param {{words: Words}} options
   */
  constructor(list, session, {words}) {
    this.list = list;
    this.session = session;
    this.words = words;
    /** @type {Map<number, HTMLLIElement>} */
    this.lines = new Map();
  }

  draw() {
    const notes = this.session.notes;
    const kept = new Set(notes.map((note) => note.id));
    for (const [id, line] of this.lines) {
      if (!kept.has(id)) {
        line.remove();
        this.lines.delete(id);
      }
    }
    for (const note of notes) {
      let line = this.lines.get(note.id);
      if (!line) {
        line = element('li', note.kind === 'launched' ? 'folder launched' : 'folder');
        this.lines.set(note.id, line);
        this.list.append(line);
      }
      line.textContent = this.wordsOf(note);
    }
  }

  /** @param {Note} note */
  wordsOf(note) {
    const {words} = this;
    const {name} = note;
    if (note.kind === 'launched') return this.launchedWords(note);
    switch (note.state) {
      case 'reading':
        return words.say('folder.reading', {name});
      case 'asking':
        return words.say('folder.asking', {name});
      case 'failed':
        return words.say('folder.failed', {name, message: withoutFullStop(note.message ?? '')});
      case 'file':
        return words.say('folder.notFolder', {count: note.given?.length ?? 0, names: words.list(note.given ?? [])});
      default: {
        const missions = note.missions ?? 0;
        /** @type {string[]} */
        const passed = [];
        if (note.folders) passed.push(words.say('folder.subfolders', {count: note.folders}));
        if (note.made) passed.push(words.say('folder.made', {count: note.made}));
        const taken = passed.length > 0 ?
          words.say('folder.takenPassed', {name, missions, passed: words.list(passed, 'and')}) :
          words.say('folder.taken', {name, missions});
        return words.sentences([taken, words.say(note.writable ? 'folder.written' : 'folder.downloads')]);
      }
    }
  }

  /** @param {Note} note */
  launchedWords(note) {
    const {words} = this;
    const count = note.missions ?? 0;
    const beside = note.beside ?? 0;
    const sentences = [words.say('launched.opened', {count})];
    if (count > 0 && beside === count) sentences.push(words.say('launched.allBeside'));
    else if (beside > 0) sentences.push(words.say('launched.someBeside', {beside}));
    else if (count > 0) sentences.push(words.say('launched.noneBeside'));
    if (note.unread && note.unread.length > 0) {
      sentences.push(words.say('launched.unread', {names: words.list(note.unread)}));
    }
    return words.sentences(sentences);
  }
}
