// @ts-check
// The page's words: every message it shows or tells, whole, by its id, in a language's
// messages (en.js is the page's own language, and every other language's messages have the same
// ids and placeholders). A message is a text with named placeholders, {name}, or where it says a
// count, its forms by Intl.PluralRules' categories of the language, chosen by the count it names:
//
//   'session.repairing': {count: 'toDo', one: 'Repairing {toDo} mission…', other: 'Repairing {toDo} missions…'}
//
// A form may itself be chosen by another count. Numbers are written by Intl.NumberFormat of the
// language; a text put in is put in as it is (a file's name, a size already written). No
// sentence is built by joining pieces: a list of names or counts is joined by Intl.ListFormat.

/**
 * A message: its text, or its forms by the plural category of the count it names.
 * @typedef {string | {count: string, [category: string]: string | Message}} Message
 * @typedef {Record<string, Message>} Messages
 * @typedef {Record<string, string | number>} Args
 */

const kMebibyte = 1048576;

export class Words {
  /**
   * @param {string} language  a BCP 47 tag, the messages' language
   * @param {Messages} messages
   */
  constructor(language, messages) {
    this.language = language;
    this.messages = messages;
    this.plurals = new Intl.PluralRules(language);
    this.numbers = new Intl.NumberFormat(language);
    this.tenths = new Intl.NumberFormat(language, {minimumFractionDigits: 1, maximumFractionDigits: 1});
  }

  /**
   * The message `id` with its placeholders filled from `args`.
   * @param {string} id
   * @param {Args} [args]
   */
  say(id, args = {}) {
    const message = this.messages[id];
    if (message === undefined) throw new Error(`no message ${id} in ${this.language}`);
    return this.fill(this.formOf(message, args, id), args, id);
  }

  /**
   * @param {Message} message
   * @param {Args} args
   * @param {string} id
   * @returns {string}
   */
  formOf(message, args, id) {
    if (typeof message === 'string') return message;
    const count = args[message.count];
    if (typeof count !== 'number') throw new Error(`${id} needs the count ${message.count}`);
    const form = message[this.plurals.select(count)] ?? message.other;
    if (form === undefined || form === message.count) throw new Error(`${id} has no form other`);
    return this.formOf(form, args, id);
  }

  /**
   * @param {string} text
   * @param {Args} args
   * @param {string} id
   */
  fill(text, args, id) {
    return text.replace(/\{([A-Za-z]+)\}/g, (_, name) => {
      const value = args[name];
      if (value === undefined) throw new Error(`${id} needs {${name}}`);
      return typeof value === 'number' ? this.numbers.format(value) : value;
    });
  }

  /** A size in MiB, to a tenth. @param {number} bytes */
  mebibytes(bytes) {
    return this.say('size.mebibytes', {size: this.tenths.format(bytes / kMebibyte)});
  }

  /**
   * A size beyond a limit, rounded up: a mission a byte over 512 MiB reads 512.1 MiB, never the
   * limit itself. bytes * 10 / 2^20 is exact in a double.
   * @param {number} bytes
   */
  mebibytesUp(bytes) {
    return this.say('size.mebibytes', {size: this.tenths.format(Math.ceil(bytes * 10 / kMebibyte) / 10)});
  }

  /** A limit of whole MiB. @param {number} bytes */
  wholeMebibytes(bytes) {
    return this.say('size.mebibytes', {size: this.numbers.format(bytes / kMebibyte)});
  }

  /**
   * Names or counts as a list, in the language's way: `and` for things said together, `unit`
   * for a plain list (commas).
   * @param {string[]} items
   * @param {'and' | 'unit'} [kind]
   */
  list(items, kind = 'unit') {
    return new Intl.ListFormat(this.language, kind === 'and' ? {type: 'conjunction'} :
                                                               {type: 'unit', style: 'long'}).format(items);
  }
}
