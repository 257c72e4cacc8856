// @ts-check
// The page's words: every message it shows or tells, whole, by its id, in a language's
// messages (en.js is the page's own language, and every other language's messages have the same
// ids and placeholders; languages.js lists them). A message is a text with named placeholders,
// {name}, or where it says a count, its forms by Intl.PluralRules' categories of the language,
// chosen by the count it names:
//
//   'status.repairing': {count: 'toDo', one: 'Repairing {toDo} mission…', other: 'Repairing {toDo} missions…'}
//
// A form may itself be chosen by another count, and a language may choose by a count where
// English needs no forms (Polish says 2 bajty, 5 bajtów). Numbers are written by
// Intl.NumberFormat of the language; a text put in is put in as it is (a file's name, a size
// already written), and an element of the page too, where the page's own HTML has one in a
// sentence (pieces). No sentence is built by joining pieces: things said together are joined by
// Intl.ListFormat, a plain list of names by the language's own mark between them
// ('list.separator': Intl's lists of units run names together in some languages), and whole
// sentences one after the other as the language sets them ('text.sentences').
//
// The page speaks one language at a time: `use` changes it, and whoever draws words is told
// (onChange), to draw them again.

/**
 * A message: its text, or its forms by the plural category of the count it names.
 * @typedef {string | {count: string, [category: string]: string | Message}} Message
 * @typedef {Record<string, Message>} Messages
 * @typedef {Record<string, string | number>} Args
 */

const kMebibyte = 1048576;

/**
 * A language's messages, with Intl's rules and formats of it.
 * @param {string} language
 * @param {Messages} messages
 */
function speaking(language, messages) {
  return {
    language, messages,
    plurals: new Intl.PluralRules(language),
    numbers: new Intl.NumberFormat(language),
    tenths: new Intl.NumberFormat(language, {minimumFractionDigits: 1, maximumFractionDigits: 1}),
  };
}

export class Words {
  /**
   * @param {string} language  a BCP 47 tag, the messages' language
   * @param {Messages} messages
   */
  constructor(language, messages) {
    /** @type {(() => void)[]} */
    this.listeners = [];
    this.now = speaking(language, messages);
  }

  /** The language spoken now, a BCP 47 tag. */
  get language() {
    return this.now.language;
  }

  /**
   * Speaks another language from now on, and tells whoever asked (onChange).
   * @param {string} language
   * @param {Messages} messages
   */
  use(language, messages) {
    this.now = speaking(language, messages);
    for (const listener of this.listeners) listener();
  }

  /** @param {() => void} listener  called once the language has changed */
  onChange(listener) {
    this.listeners.push(listener);
  }

  /**
   * The message `id` with its placeholders filled from `args`.
   * @param {string} id
   * @param {Args} [args]
   */
  say(id, args = {}) {
    return this.pieces(id, args).join('');
  }

  /**
   * The message `id` as its pieces: its text, and what fills each placeholder, an element (or
   * anything else that is neither text nor a number) left as it is given.
   * @template T
   * @param {string} id
   * @param {Record<string, string | number | T>} [args]
   * @returns {(string | T)[]}
   */
  pieces(id, args = {}) {
    const message = this.now.messages[id];
    if (message === undefined) throw new Error(`no message ${id} in ${this.language}`);
    return this.fill(this.formOf(message, args, id), args, id);
  }

  /**
   * @param {Message} message
   * @param {Record<string, unknown>} args
   * @param {string} id
   * @returns {string}
   */
  formOf(message, args, id) {
    if (typeof message === 'string') return message;
    const count = args[message.count];
    if (typeof count !== 'number') throw new Error(`${id} needs the count ${message.count}`);
    const form = message[this.now.plurals.select(count)] ?? message.other;
    if (form === undefined || form === message.count) throw new Error(`${id} has no form other`);
    return this.formOf(form, args, id);
  }

  /**
   * @template T
   * @param {string} text
   * @param {Record<string, string | number | T>} args
   * @param {string} id
   * @returns {(string | T)[]}
   */
  fill(text, args, id) {
    /** @type {(string | T)[]} */
    const pieces = [];
    let from = 0;
    for (const placeholder of text.matchAll(/\{([A-Za-z]+)\}/g)) {
      const value = args[placeholder[1]];
      if (value === undefined) throw new Error(`${id} needs {${placeholder[1]}}`);
      pieces.push(text.slice(from, placeholder.index), typeof value === 'number' ? this.now.numbers.format(value) : value);
      from = (placeholder.index ?? 0) + placeholder[0].length;
    }
    pieces.push(text.slice(from));
    return pieces.filter((piece) => piece !== '');
  }

  /** A size in MiB, to a tenth. @param {number} bytes */
  mebibytes(bytes) {
    return this.say('size.mebibytes', {size: this.now.tenths.format(bytes / kMebibyte)});
  }

  /**
   * A size beyond a limit, rounded up: a mission a byte over 512 MiB reads 512.1 MiB, never the
   * limit itself. bytes * 10 / 2^20 is exact in a double.
   * @param {number} bytes
   */
  mebibytesUp(bytes) {
    return this.say('size.mebibytes', {size: this.now.tenths.format(Math.ceil(bytes * 10 / kMebibyte) / 10)});
  }

  /** A limit of whole MiB. @param {number} bytes */
  wholeMebibytes(bytes) {
    return this.say('size.mebibytes', {size: this.now.numbers.format(bytes / kMebibyte)});
  }

  /**
   * Names or counts as a list, in the language's way: `and` for things said together, `plain`
   * for a list of names (in English, commas).
   * @param {string[]} items
   * @param {'and' | 'plain'} [kind]
   */
  list(items, kind = 'plain') {
    if (kind === 'and') return new Intl.ListFormat(this.now.language, {type: 'conjunction'}).format(items);
    return items.join(this.say('list.separator'));
  }

  /**
   * Whole sentences one after the other, as the language sets them.
   * @param {string[]} sentences
   */
  sentences(sentences) {
    return sentences.reduce((said, next) => this.say('text.sentences', {said, next}));
  }

  /**
   * A code page's title in the language: its message (codePage.NUMBER), else the title of the
   * list of code pages, which is English.
   * @param {{codePage: number, title: string}} page
   */
  codePageTitle({codePage, title}) {
    const id = `codePage.${codePage}`;
    return id in this.now.messages ? this.say(id) : title;
  }
}
