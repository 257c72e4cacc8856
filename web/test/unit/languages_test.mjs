// @ts-check
// The languages the page speaks (web/page/words/languages.js): every language's messages against
// English's, the page's own; the language a browser's languages choose; every message the page's
// sources and its HTML name, in English.
//
// A language holds every id of English and the titles of the code pages (codePage.NUMBER, their
// numbers kept), nothing else; each message the placeholders of English's, in every form; each
// message that chooses a form by a count has exactly the forms Intl.PluralRules gives the language,
// at every depth; every message is said whole for counts of every form; a translation left in
// English (a message, or a form of one, the same as any text of English's) fails but where the one
// list below says it is meant; and an accessible name holds the words its control shows.
//
//   node --test web/test/unit/
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import {readCodePageList} from '../../build/code_page_list.mjs';
import {pageInWords} from '../../build/make_page.mjs';
import {kLanguages, languageOf} from '../../page/words/languages.js';
import {Words} from '../../page/words/words.js';

/** @typedef {import('../../page/words/words.js').Message} Message */

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const codePages = readCodePageList(path.join(web, '..', 'text', 'code_pages', 'code_pages.json'));
const [english] = kLanguages;

// The messages of a language that are English's on purpose, each with the languages where they
// are: what is written the same way there (a unit, a mark, the way sentences follow one another).
// Nothing else may be.
const kMeantAsEnglish = {
  'size.mebibytes': ['pl', 'cs', 'de', 'es', 'el', 'tr', 'lt', 'ja', 'zh-Hans', 'ko', 'zh-Hant'],
  'list.separator': ['pl', 'cs', 'ru', 'uk', 'de', 'fr', 'es', 'el', 'tr', 'lt', 'ko'],
  'text.sentences': ['pl', 'cs', 'ru', 'uk', 'de', 'fr', 'es', 'el', 'tr', 'lt', 'ko'],
  'page.missions': ['fr'],
};

// The accessible names that hold the words their control shows, as WCAG 2.5.3 asks: a control
// named "Full size: land of hill.dat" is found by one who says "Full size".
const kNamedAsShown = [['row.fullSize', 'row.fullSizeOf'], ['row.showLand', 'row.showLandOf'],
                       ['row.again', 'row.againOf']];

// Counts of every form in every language here (two, few, many: 0, 1, 2, 5, 11, 21, 22, 101,
// a million).
const kCounts = [0, 1, 2, 3, 5, 11, 12, 21, 22, 25, 101, 111, 1000, 1000000];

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

/**
 * Each choice of a form in a message, at every depth: its count and its categories.
 * @param {Message} message
 * @returns {{count: string, categories: string[]}[]}
 */
function choicesOf(message) {
  if (typeof message === 'string') return [];
  const forms = Object.entries(message).filter(([category]) => category !== 'count');
  return [{count: message.count, categories: forms.map(([category]) => category).sort()},
          ...forms.flatMap(([, form]) => choicesOf(/** @type {Message} */ (form)))];
}

/** @param {string} text */
function placeholdersOf(text) {
  return Array.from(text.matchAll(/\{([A-Za-z]+)\}/g), (match) => match[1]).sort();
}

/** @param {Message} message */
const placeholdersOfMessage = (message) => placeholdersOf(formsOf(message)[0].text);

const englishTexts = new Set(Object.values(english.messages).flatMap((message) => formsOf(message).map((f) => f.text)));
const codePageIds = codePages.map((page) => `codePage.${page.codePage}`);

describe('the languages of the page', () => {
  test('each has a tag of its own, its name in itself, English first', () => {
    assert.equal(english.tag, 'en');
    const tags = kLanguages.map((language) => language.tag);
    assert.deepEqual(Intl.getCanonicalLocales(tags), tags, 'tags as BCP 47 writes them');
    assert.equal(new Set(tags).size, tags.length, 'no tag twice');
    assert.equal(new Set(kLanguages.map((language) => language.name)).size, tags.length, 'no name twice');
    for (const language of kLanguages.slice(1)) {
      assert.equal(language.messages['page.language'] !== english.messages['page.language'], true,
                   `${language.tag}: the menu's label in the language`);
    }
  });

  for (const language of kLanguages) {
    const {tag, messages} = language;
    describe(`${tag} (${language.name})`, () => {
      const words = new Words(tag, messages);
      const categories = new Intl.PluralRules(tag).resolvedOptions().pluralCategories.slice().sort();

      test('every message of English, and the code pages\' titles, nothing else', () => {
        const wanted = [...Object.keys(english.messages), ...(tag === 'en' ? [] : codePageIds)].sort();
        assert.deepEqual(Object.keys(messages).sort(), wanted);
      });

      test('the placeholders of English, in every form', () => {
        for (const [id, message] of Object.entries(english.messages)) {
          const placeholders = placeholdersOfMessage(message);
          for (const {text, counts} of formsOf(messages[id])) {
            assert.deepEqual(placeholdersOf(text), placeholders, `${id}: ${text}`);
            for (const count of counts) assert.ok(placeholders.includes(count), `${id} is chosen by {${count}}, which it says`);
            assert.ok(!/[{}]/.test(text.replace(/\{[A-Za-z]+\}/g, '')), `${id} has no stray brace: ${text}`);
          }
        }
      });

      test(`a form for each plural category of the language (${categories.join(', ')}), and for no other`, () => {
        for (const [id, message] of Object.entries(messages)) {
          for (const choice of choicesOf(message)) {
            assert.deepEqual(choice.categories, categories, `${id}, chosen by {${choice.count}}`);
          }
        }
      });

      test('every message said whole, with counts of every form', () => {
        for (const [id, message] of Object.entries(messages)) {
          const counts = new Set(formsOf(message).flatMap((form) => form.counts));
          for (const n of kCounts) {
            const args = Object.fromEntries(placeholdersOfMessage(message).map((name) => [name, counts.has(name) ? n : `<${name}>`]));
            const said = words.say(id, args);
            assert.ok(!/[{}]/.test(said), `${id} said whole: ${said}`);
          }
        }
      });

      // English's titles are the list's own; the others', each language's.
      if (tag !== 'en') test('the code pages\' titles, each with its number', () => {
        for (const page of codePages) {
          assert.ok(words.codePageTitle(page).endsWith(`(${page.codePage})`), `${page.codePage}: ${words.codePageTitle(page)}`);
        }
        const titles = codePages.map((page) => words.codePageTitle(page));
        assert.equal(new Set(titles).size, titles.length, 'no title twice');
      });

      if (tag !== 'en') test('no message left in English but those meant', () => {
        const left = Object.entries(messages).flatMap(([id, message]) => {
          const meant = /** @type {Record<string, string[]>} */ (kMeantAsEnglish)[id]?.includes(tag);
          const english = formsOf(message).filter(({text}) =>
            englishTexts.has(text) || codePages.some((page) => page.title === text));
          return meant ? [] : english.map(({text}) => `${id}: ${text}`);
        });
        assert.deepEqual(left, []);
        for (const [id, meantIn] of Object.entries(kMeantAsEnglish)) {
          if (meantIn.includes(tag)) assert.deepEqual(messages[id], english.messages[id], `${id} is listed as English's`);
        }
      });

      test('an accessible name holds the words its control shows', () => {
        for (const [shown, named] of kNamedAsShown) {
          const name = words.say(named, {name: 'hill.dat'});
          assert.ok(name.includes(words.say(shown)), `${named} (${name}) holds ${shown} (${words.say(shown)})`);
        }
      });

      test('the page\'s HTML written in it, each element\'s parts where its message names them', () => {
        const html = fs.readFileSync(path.join(web, 'page', 'page.html'), 'utf8');
        const worded = pageInWords(html, words);
        assert.doesNotMatch(worded, /data-words="[\w.]+"[^>]*><\//, 'no element left empty');
        assert.match(worded, /<code data-part="name">NAME<\/code>/);
      });
    });
  }
});

describe('the language a browser\'s languages choose', () => {
  const tags = kLanguages.map((language) => language.tag);
  const cases = [
    {preferred: ['pl-PL', 'en-US'], chosen: 'pl', what: 'by its language alone'},
    {preferred: ['de-AT', 'fr'], chosen: 'de', what: 'the first the page speaks, by language before the next tag whole'},
    {preferred: ['eo', 'ga-IE', 'uk-UA', 'ru'], chosen: 'uk', what: 'past those the page does not speak'},
    {preferred: ['zh-TW'], chosen: 'zh-Hant', what: 'Taiwan\'s Chinese, Traditional'},
    {preferred: ['zh-HK'], chosen: 'zh-Hant', what: 'Hong Kong\'s, Traditional'},
    {preferred: ['zh-MO'], chosen: 'zh-Hant', what: 'Macau\'s, Traditional'},
    {preferred: ['zh-Hant'], chosen: 'zh-Hant', what: 'Traditional by its script'},
    {preferred: ['ZH-HANT-tw'], chosen: 'zh-Hant', what: 'whatever the case'},
    {preferred: ['zh-Hans-HK'], chosen: 'zh-Hans', what: 'the script named before the region'},
    {preferred: ['zh-CN'], chosen: 'zh-Hans', what: 'China\'s, Simplified'},
    {preferred: ['zh-SG'], chosen: 'zh-Hans', what: 'Singapore\'s, Simplified'},
    {preferred: ['zh'], chosen: 'zh-Hans', what: 'Chinese alone, Simplified'},
    {preferred: ['ja-JP'], chosen: 'ja', what: 'Japanese'},
    {preferred: ['eu-ES', 'es-419'], chosen: 'es', what: 'Latin America\'s Spanish, after Basque'},
    {preferred: ['nl', 'sv'], chosen: 'en', what: 'none spoken: English'},
    {preferred: [], chosen: 'en', what: 'none given: English'},
  ];
  for (const {preferred, chosen, what} of cases) {
    test(`${preferred.join(', ') || '(none)'}: ${chosen}, ${what}`, () => {
      assert.equal(languageOf(preferred, tags), chosen);
    });
  }
  test('each language\'s own tag chooses it', () => {
    for (const tag of tags) assert.equal(languageOf([tag], tags), tag);
  });
});

describe('the messages the page names', () => {
  // Each id a source of the page or its build names: a quoted id of one of the messages'
  // families (not a file's name), and every data-words and data-words-label of its HTML. The
  // languages' messages are not sources: words.js is.
  const families = new Set(Object.keys(english.messages).map((id) => id.split('.')[0]));
  const sources = ['page', 'site', 'build'].flatMap((folder) =>
    fs.readdirSync(path.join(web, folder), {recursive: true, encoding: 'utf8'})
      .filter((name) => /\.m?js$/.test(name) && (!name.startsWith('words') || name.endsWith('words.js')))
      .map((name) => fs.readFileSync(path.join(web, folder, name), 'utf8')));
  const named = new Set();
  for (const text of sources) {
    for (const [, id] of text.matchAll(/'([a-z]+\.[A-Za-z]+)'/g)) {
      if (families.has(id.split('.')[0]) && !/\.(html|css|m?js|json|txt|webmanifest)$/.test(id)) named.add(id);
    }
  }
  const html = fs.readFileSync(path.join(web, 'page', 'page.html'), 'utf8');
  for (const [, id] of html.matchAll(/data-words(?:-label)?="([\w.]+)"/g)) named.add(id);
  // Messages the page names by a name it makes: the code pages' titles.
  const made = (/** @type {string} */ id) => id.startsWith('codePage.');

  test('each in English', () => {
    assert.deepEqual([...named].filter((id) => !(id in english.messages)), []);
  });

  test('each message of English named by the page', () => {
    assert.deepEqual(Object.keys(english.messages).filter((id) => !named.has(id) && !made(id)), []);
  });
});
