// @ts-check
// The page's words (web/page/words/): every message of the page's own language well formed and
// said whole: its placeholders filled in every form its counts choose, a count chosen by is one
// of its placeholders, every form has the same placeholders, and the formatter refuses a
// message asked without what it needs.
//
//   node --test web/test/unit/
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';
import english from '../../page/words/en.js';
import {Words} from '../../page/words/words.js';

/** @typedef {import('../../page/words/words.js').Message} Message */

/**
 * Each text a message can be, with the counts that choose it.
 * @param {Message} message
 * @returns {{text: string, counts: string[]}[]}
 */
function formsOf(message) {
  if (typeof message === 'string') return [{text: message, counts: []}];
  return Object.entries(message).filter(([category]) => category !== 'count')
    .flatMap(([, form]) => formsOf(/** @type {Message} */ (form)).map(({text, counts}) =>
      ({text, counts: [message.count, ...counts]})));
}

/** @param {string} text */
function placeholdersOf(text) {
  return Array.from(text.matchAll(/\{([A-Za-z]+)\}/g), (match) => match[1]).sort();
}

describe('the page\'s words in English', () => {
  const words = new Words('en', english);
  for (const [id, message] of Object.entries(english)) {
    test(id, () => {
      const forms = formsOf(message);
      const placeholders = placeholdersOf(forms[0].text);
      for (const {text, counts} of forms) {
        assert.deepEqual(placeholdersOf(text), placeholders, `every form of ${id} has the same placeholders`);
        for (const count of counts) assert.ok(placeholders.includes(count), `${id} is chosen by {${count}}, which it says`);
        assert.ok(!/[{}]/.test(text.replace(/\{[A-Za-z]+\}/g, '')), `${id} has no stray brace`);
      }
      // Said with one, two and many of each count, and a text for each other placeholder.
      for (const n of [1, 2, 5, 1000]) {
        const args = Object.fromEntries(placeholders.map((name) =>
          [name, forms.some(({counts}) => counts.includes(name)) ? n : `<${name}>`]));
        const said = words.say(id, args);
        assert.ok(!said.includes('{'), `${id} said whole: ${said}`);
      }
    });
  }
});

describe('the formatter', () => {
  const words = new Words('en', {
    'size.mebibytes': '{size} MiB',
    plain: 'Folder {name}.',
    counted: {count: 'n', one: '{n} mission', other: '{n} missions'},
    twice: {count: 'files', one: {count: 'missions', one: '{files} file of {missions} mission', other: '{files} file of {missions} missions'},
            other: {count: 'missions', one: '{files} files of {missions} mission', other: '{files} files of {missions} missions'}},
  });

  test('chooses the form by the count, the language\'s way, and writes numbers so', () => {
    assert.equal(words.say('counted', {n: 1}), '1 mission');
    assert.equal(words.say('counted', {n: 0}), '0 missions');
    assert.equal(words.say('counted', {n: 1500}), '1,500 missions');
    assert.equal(words.say('twice', {files: 2, missions: 1}), '2 files of 1 mission');
    assert.equal(words.say('plain', {name: '{name}'}), 'Folder {name}.', 'what is put in is not read again');
  });

  test('refuses a message asked without what it needs', () => {
    assert.throws(() => words.say('missing'), /no message missing/);
    assert.throws(() => words.say('plain'), /needs \{name\}/);
    assert.throws(() => words.say('counted', {n: '3'}), /needs the count n/);
  });

  test('writes sizes to a tenth of a MiB, a limit passed rounded up, and lists the language\'s way', () => {
    assert.equal(words.mebibytes(68485939), '65.3 MiB');
    assert.equal(words.mebibytesUp(536870913), '512.1 MiB');
    assert.equal(words.wholeMebibytes(536870912), '512 MiB');
    assert.equal(words.list(['a.dat', 'b.dat', 'c.dat']), 'a.dat, b.dat, c.dat');
    assert.equal(words.list(['2 subfolders', '1 file'], 'and'), '2 subfolders and 1 file');
  });
});
