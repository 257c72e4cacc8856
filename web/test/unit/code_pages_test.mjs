// @ts-check
// The code page the page preselects for the browser's language (CodePages.ofLanguage in
// web/page/code_pages.js), on lists read as the build reads them (web/build/code_page_list.mjs):
// the rules on a small list of this test's own, then every language of the repository's list.
//
//   node --test web/test/unit/
import assert from 'node:assert/strict';
import {dirname, join} from 'node:path';
import test from 'node:test';
import {fileURLToPath} from 'node:url';
import {parseCodePageList, readCodePageList} from '../../build/code_page_list.mjs';
import {CodePages} from '../../page/code_pages.js';

const root = join(dirname(fileURLToPath(import.meta.url)), '../../..');

/**
 * The lookup as the page runs it.
 * @param {import('../../build/code_page_list.mjs').CodePage[]} pages
 * @returns {(language: string | null | undefined) => number}
 */
function lookupOver(pages) {
  const codePages = new CodePages(pages);
  return (language) => codePages.ofLanguage(language);
}

// Simplified Chinese before Traditional, so that a part wins over the language alone wherever
// its page stands; the default not first.
const rulesList = parseCodePageList([
  'code_page\ttitle\twine_locale\tlanguages',
  '1251\tCyrillic (1251)\tru_RU\tru uk',
  '936\tSimplified Chinese (936)\tzh_CN\tzh',
  '1252\tWestern (1252)\ten_US\t*',
  '950\tTraditional Chinese (950)\tzh_TW\tzh-tw zh-hant',
  '932\tJapanese (932)\tja_JP\tja',
].join('\n'), 'rules');

/** @type {[string | null | undefined, number, string][]} */
const rules = [
  ['ru', 1251, 'a language listed'],
  ['uk-UA', 1251, 'a tag of a language listed'],
  ['RU-ru', 1251, 'a tag in any case'],
  ['ja', 932, 'a language listed alone on its page'],
  ['jav', 1252, 'a language that begins as one listed'],
  ['j', 1252, 'a language that one listed begins with'],
  ['zh', 936, 'the language alone, of a language listed with parts too'],
  ['zh-CN', 936, 'a tag of that language without a part listed'],
  ['zh-Hans-SG', 936, 'a tag with a script and a region, no part listed'],
  ['zh-TW', 950, 'a part listed'],
  ['zh-Hant', 950, 'another part listed'],
  ['zh-Hant-CN', 950, 'a part listed before a region that is not'],
  ['zh-Hans-TW', 950, 'a part listed after a script that is not'],
  ['ZH-tw', 950, 'a part in any case'],
  ['zh-HK', 936, 'a part no page lists'],
  ['en-TW', 1252, 'a part listed, of another language'],
  ['ja-TW', 932, 'a part listed, of a language listed alone'],
  ['de-DE', 1252, 'a language no page lists'],
  ['', 1252, 'an empty tag'],
  [undefined, 1252, 'no language'],
  [null, 1252, 'a null language'],
];

test('a tag gives the page of a part it holds, else of its language, else of *', () => {
  const lookup = lookupOver(rulesList);
  for (const [language, codePage, what] of rules) {
    assert.equal(lookup(language), codePage, `${what}: ${language}`);
  }
});

// qaa is kept for local use: no browser is in that language, and no list should name it.
test('each language of text/code_pages/code_pages.tsv gives its page, and qaa that of *', () => {
  const pages = readCodePageList(join(root, 'text/code_pages/code_pages.tsv'));
  const lookup = lookupOver(pages);
  for (const {codePage, languages} of pages) {
    for (const language of languages) {
      const tags = language === '*' ? ['qaa', 'qaa-QM', '', undefined] :
        [language, language.toUpperCase(), `${language}-QM`];
      for (const tag of tags) assert.equal(lookup(tag), codePage, `${tag} (${language})`);
    }
  }
});

test('a list with CRLF line ends reads as with LF', () => {
  const lines = ['# the list', 'code_page\ttitle\twine_locale\tlanguages',
                 '932\tJapanese (932)\tja_JP\tja zh-tw'];
  const read =
    [{codePage: 932, title: 'Japanese (932)', locale: 'ja_JP', languages: ['ja', 'zh-tw']}];
  assert.deepEqual(parseCodePageList(lines.join('\n'), 'list'), read);
  assert.deepEqual(parseCodePageList(lines.join('\r\n'), 'list'), read);
});

test('a line of the wrong form is named', () => {
  const head = 'code_page\ttitle\twine_locale\tlanguages';
  /** @type {[string[], RegExp][]} */
  const cases = [
    [['code_page title wine_locale languages'], /list:1: not the head/],
    [[head, '# a comment', '1252\tWestern (1252)\ten_US'], /list:3: 3 fields, not 4/],
    [[head, '1252 \tWestern (1252)\ten_US\t*'], /list:2: the code page is not a number/],
  ];
  for (const [lines, message] of cases) {
    assert.throws(() => parseCodePageList(lines.join('\n'), 'list'), message, lines.join(' / '));
  }
});
