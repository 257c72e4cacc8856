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

/**
 * A list's text with these pages, as text/code_pages/code_pages.json is written.
 * @param {[number, string, string, string[]][]} pages
 */
function listOf(pages) {
  return JSON.stringify({about: 'the list', pages: pages.map(
    ([codePage, title, locale, languages]) =>
      ({code_page: codePage, title, wine_locale: locale, languages}))}, null, 2);
}

// Simplified Chinese before Traditional, so that a part wins over the language alone wherever
// its page stands; the default not first.
const rulesList = parseCodePageList(listOf([
  [1251, 'Cyrillic (1251)', 'ru_RU', ['ru', 'uk']],
  [936, 'Simplified Chinese (936)', 'zh_CN', ['zh']],
  [1252, 'Western (1252)', 'en_US', ['*']],
  [950, 'Traditional Chinese (950)', 'zh_TW', ['zh-tw', 'zh-hant']],
  [932, 'Japanese (932)', 'ja_JP', ['ja']],
]), 'rules');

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
test('each language of text/code_pages/code_pages.json gives its page, and qaa that of *', () => {
  const pages = readCodePageList(join(root, 'text/code_pages/code_pages.json'));
  const lookup = lookupOver(pages);
  for (const {codePage, languages} of pages) {
    for (const language of languages) {
      const tags = language === '*' ? ['qaa', 'qaa-QM', '', undefined] :
        [language, language.toUpperCase(), `${language}-QM`];
      for (const tag of tags) assert.equal(lookup(tag), codePage, `${tag} (${language})`);
    }
  }
});

test('a list is read in its order, with CRLF line ends as with LF', () => {
  const list = listOf([[932, 'Japanese (932)', 'ja_JP', ['ja', 'zh-tw']],
                       [1252, 'Western (1252)', 'en_US', ['*']]]);
  const read = [{codePage: 932, title: 'Japanese (932)', locale: 'ja_JP', languages: ['ja', 'zh-tw']},
                {codePage: 1252, title: 'Western (1252)', locale: 'en_US', languages: ['*']}];
  assert.deepEqual(parseCodePageList(list, 'list'), read);
  assert.deepEqual(parseCodePageList(list.replace(/\n/g, '\r\n'), 'list'), read);
});

test('a list that is not JSON, or a page of the wrong form, is named', () => {
  const page = {code_page: 932, title: 'Japanese (932)', wine_locale: 'ja_JP', languages: ['ja']};
  /** @type {[string, RegExp][]} */
  const cases = [
    ['{"pages": [', /Error: list: not JSON: /],
    ['{"pages": [{"code_page": 932},]}', /Error: list: not JSON: /],
    ['{"about": "x"}', /Error: list: no array of pages$/],
    [JSON.stringify({pages: [page, {...page, code_page: '936'}]}), /Error: list: page 2: not a code_page/],
    [JSON.stringify({pages: [page, {...page, code_page: 93.6}]}), /Error: list: page 2: not a code_page/],
    [JSON.stringify({pages: [{...page, title: undefined}]}), /Error: list: page 1: not a code_page/],
    [JSON.stringify({pages: [{...page, languages: 'ja'}]}), /Error: list: page 1: not a code_page/],
    [JSON.stringify({pages: [{...page, languages: ['ja', 7]}]}), /Error: list: page 1: not a code_page/],
    [JSON.stringify({pages: ['932']}), /Error: list: page 1: not a code_page/],
  ];
  for (const [text, message] of cases) {
    assert.throws(() => parseCodePageList(text, 'list'), message, text);
  }
});
