// @ts-check
// The page's words' formatter (web/page/words/words.js), on messages of this test's own: forms
// chosen by counts the language's way, numbers, sizes and lists written so, what is put in put in
// as it is (an element too), a message asked without what it needs refused, and another language
// spoken at once, whoever draws words told. languages_test.mjs checks every language's messages.
//
//   node --test web/test/unit/
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';
import {Words} from '../../page/words/words.js';

describe('the formatter', () => {
  const words = new Words('en', {
    'size.mebibytes': '{size} MiB',
    'list.separator': ', ',
    'text.sentences': '{said} {next}',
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

  test('gives a message\'s pieces, what fills a placeholder left as it is given', () => {
    const code = {element: 'code'};
    assert.deepEqual(words.pieces('plain', {name: code}), ['Folder ', code, '.']);
    assert.deepEqual(words.pieces('counted', {n: 2}), ['2', ' missions']);
  });

  test('sets sentences one after the other, and titles a code page by its message or the list\'s title', () => {
    assert.equal(words.sentences(['One.', 'Two.', 'Three.']), 'One. Two. Three.');
    const pages = new Words('pl', {'codePage.1250': 'Środkowoeuropejska (1250)'});
    assert.equal(pages.codePageTitle({codePage: 1250, title: 'Central European (1250)'}), 'Środkowoeuropejska (1250)');
    assert.equal(pages.codePageTitle({codePage: 1252, title: 'Western (1252)'}), 'Western (1252)');
  });

  test('speaks another language at once: its forms, numbers and marks, and tells whoever draws words', () => {
    const switching = new Words('en', {counted: {count: 'n', one: '{n} mission', other: '{n} missions'},
                                       'list.separator': ', ', 'size.mebibytes': '{size} MiB'});
    let told = 0;
    switching.onChange(() => ++told);
    switching.use('pl', {counted: {count: 'n', one: '{n} misja', few: '{n} misje', many: '{n} misji', other: '{n} misji'},
                         'list.separator': ', ', 'size.mebibytes': '{size} MiB'});
    assert.equal(told, 1, 'told once');
    assert.equal(switching.language, 'pl');
    assert.deepEqual([1, 2, 5, 22, 1500].map((n) => switching.say('counted', {n})),
                     ['1 misja', '2 misje', '5 misji', '22 misje', '1500 misji']);
    assert.equal(switching.mebibytes(68485939), '65,3 MiB');
    switching.use('ja', {'list.separator': '、', 'text.sentences': '{said}{next}'});
    assert.equal(switching.list(['a.dat', 'b.dat']), 'a.dat、b.dat');
    assert.equal(switching.sentences(['一。', '二。']), '一。二。');
    assert.equal(told, 2);
  });
});
