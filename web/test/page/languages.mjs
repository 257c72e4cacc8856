// @ts-check
// The page's end-to-end tests, one part of them: the page in each of its languages
// (web/page/words/languages.js). The language the browser's own choose, the menu that chooses
// another (remembered, and apart from the code page's), every word drawn again at once; in each
// language, on the page idle, on a session of a row of every kind and on the same session grown
// compact, nothing wider than its box (each element's scroll width within its client width) at
// 1280 and at 360 pixels, nothing left in the last language, and axe-core; and a session's
// downloads the same bytes whatever the language. One session serves every language: its rows
// are drawn again, not repaired again, but for the downloads.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {spawnSync} from 'node:child_process';
import {after, describe, it} from 'node:test';
import {kLanguages, languageOf} from '../../page/words/languages.js';
import {Words} from '../../page/words/words.js';
import {axeFindsNothing, browser, chooseCodePage, chooseLanguage, chooseRowsOfEveryKind, downloadsOfRow, engine,
        from, keepScreenshot, missionPaths, namedMission, once, page, sleep} from './context.mjs';

/** @typedef {{tag: string, width: number, boxes: string[], page: number}} Overflow */

const tags = kLanguages.map((language) => language.tag);
const [english] = kLanguages;
/** @param {string} tag */
const messagesOf = (tag) => /** @type {import('../../page/words/languages.js').Language} */ (
  kLanguages.find((language) => language.tag === tag)).messages;
/** @param {string} tag */
const wordsOf = (tag) => new Words(tag, messagesOf(tag));
const kWidths = [1280, 360];

/**
 * Each box of the page that holds more than its width: an element shown whose scroll width is
 * past its client width (but those meant to be out of sight: a visually hidden part, the file
 * inputs under their labels; and a land at full size, whose box scrolls), by its tag, id or
 * class and text; and how far the page itself scrolls sideways.
 */
const overflowing = () => browser.evaluate(() => {
  const boxes = Array.from(document.querySelectorAll('body *')).filter((element) =>
    element instanceof HTMLElement && element.clientWidth > 0 && element.scrollWidth > element.clientWidth &&
    !element.closest('.visually-hidden, #files, #folder-files, .land.full'))
    .map((element) => `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ''}` +
                      `${element.className ? `.${String(element.className).replace(/ /g, '.')}` : ''} ` +
                      `(${element.scrollWidth} > ${element.clientWidth}): ${(element.textContent ?? '').trim().slice(0, 60)}`);
  return {boxes, page: document.documentElement.scrollWidth - innerWidth};
});

/**
 * What the page says, in words a user reads or is read: the lines of its text shown, and every
 * accessible name, description, alternative text and value text the page sets.
 */
const saidOnPage = () => browser.evaluate(() => {
  const lines = document.body.innerText.split('\n').map((line) => line.trim()).filter((line) => line !== '');
  const named = Array.from(document.querySelectorAll('[aria-label], [aria-valuetext], img[alt]'),
    (element) => [element.getAttribute('aria-label'), element.getAttribute('aria-valuetext'), element.getAttribute('alt')])
    .flat().filter((text) => text !== null && text !== '');
  return /** @type {string[]} */ ([...lines, ...named]);
});

export function describeLanguages() {
  describe('the page in its languages', () => {
    const folder = once(() => fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-languages-')));
    after(() => fs.rmSync(folder(), {recursive: true, force: true}));
    const spoken = () => browser.evaluate(() => ({
      lang: document.documentElement.lang,
      menu: /** @type {HTMLSelectElement} */ (document.getElementById('language')).value,
      codePage: /** @type {HTMLSelectElement} */ (document.getElementById('code-page')).value,
    }));
    // English again, and the code page of the tests, for the parts after this one.
    after(async () => {
      await chooseLanguage('en');
      await chooseCodePage(1252);
    });

    it('speaks the first of the browser\'s languages it has, as <html lang> says, until one is chosen', async () => {
      await browser.evaluate(() => localStorage.removeItem('missionfix.language'));
      await page.reload();
      const preferred = await browser.evaluate(() => Array.from(navigator.languages));
      const chosen = languageOf(preferred, tags);
      assert.deepEqual(await spoken().then(({lang, menu}) => ({lang, menu})), {lang: chosen, menu: chosen},
                       `the browser's languages are ${preferred.join(', ')}: the page speaks ${chosen}`);
      assert.equal(await browser.evaluate(() => document.getElementById('status')?.textContent),
                   wordsOf(chosen).say('status.ready'), 'its status in that language');
      const menu = await browser.evaluate(() => Array.from(
        /** @type {HTMLSelectElement} */ (document.getElementById('language')).options, (option) => [option.value, option.lang, option.text]));
      assert.deepEqual(menu, kLanguages.map(({tag, name}) => [tag, tag, name]), 'the menu names each language in itself');
    });

    it('speaks the language chosen at once, remembers it over a reload, and never changes the code page, nor the code page it', async () => {
      await chooseCodePage(1251);
      await chooseLanguage('de');
      assert.deepEqual(await spoken(), {lang: 'de', menu: 'de', codePage: '1251'}, 'German chosen: the code page stays');
      const german = wordsOf('de');
      assert.deepEqual(await browser.evaluate(() => [
        document.querySelector('header p')?.textContent, document.getElementById('status')?.textContent,
        /** @type {HTMLSelectElement} */ (document.getElementById('code-page')).selectedOptions[0].text]),
      [german.say('page.about'), german.say('status.ready'), german.say('codePage.1251')],
      'its header, status and code page\'s title in German, drawn at once');
      await chooseCodePage(1250);
      assert.deepEqual(await spoken(), {lang: 'de', menu: 'de', codePage: '1250'}, 'another code page: the language stays');
      // The browser writes the storage on its own time: the page is opened anew until it shows
      // the choice, for a few seconds at most.
      let kept = null;
      for (let attempt = 0; attempt < 10 && (kept?.lang !== 'de' || kept.codePage !== '1250'); ++attempt) {
        await sleep(500);
        await page.reload();
        kept = await spoken();
      }
      assert.deepEqual(kept, {lang: 'de', menu: 'de', codePage: '1250'}, 'both remembered over a reload, each its own');
      await chooseLanguage('en');
      await chooseCodePage(1252);
    });

    /**
     * Every language in turn, at each width: nothing wider than its box; at the widest, what the
     * page says in it is its own (no line or name left of the last language, English, but the
     * file names, the program's lines, the languages' names and what the language writes as
     * English does), and axe-core, where asked.
     * @param {import('node:test').TestContext} t
     * @param {string} what
     * @param {{axe: boolean, kept: string[]}} options  `kept`: the texts that stay in every language
     */
    const inEveryLanguage = async (t, what, {axe, kept}) => {
      await chooseLanguage('en');
      const inEnglish = new Set(await saidOnPage());
      /** @type {Overflow[]} */
      const overflows = [];
      try {
        for (const width of kWidths) {
          await browser.setViewport({width, height: width === 360 ? 740 : 900});
          const shownWidth = await browser.evaluate(() => innerWidth);
          if (shownWidth !== width) t.diagnostic(`${browser.name} shows ${shownWidth} pixels of the ${width} asked`);
          for (const tag of tags) {
            await chooseLanguage(tag);
            const {boxes, page: sideways} = await overflowing();
            if (boxes.length > 0 || sideways > 0) overflows.push({tag, width: shownWidth, boxes, page: sideways});
            if (width !== kWidths[0]) continue;
            assert.equal(await browser.evaluate(() => document.documentElement.lang), tag, `${what}: <html lang> is ${tag}`);
            if (tag !== english.tag) {
              const messages = messagesOf(tag);
              const meant = new Set([...kept, ...Object.entries(english.messages).filter(([id, message]) =>
                JSON.stringify(messages[id]) === JSON.stringify(message)).map(([, message]) => String(message))]);
              const left = (await saidOnPage()).filter((text) => inEnglish.has(text) && !meant.has(text));
              assert.deepEqual(left, [], `${what} in ${tag}: nothing left in English`);
            }
            if (axe) await axeFindsNothing(t, `${what} in ${tag}`);
          }
          if (width === 360) await keepScreenshot(`languages-${what.replace(/\W+/g, '-')}-${tags.at(-1)}-${engine}-${from}.png`);
        }
      } finally {
        await browser.setViewport({width: 1280, height: 900});
        await chooseLanguage('en');
      }
      assert.deepEqual(overflows, [], `${what}: nothing wider than its box, in any language, at ${kWidths.join(' or ')} pixels`);
    };

    /**
     * The texts that stay in every language: the page's name, its missions' names and their
     * files', the program's lines, the languages' names.
     */
    const keptTexts = () => browser.evaluate(() => [
      document.querySelector('h1')?.textContent ?? '',
      ...Array.from(document.querySelectorAll('#missions li'), (row) => [
        /** @type {HTMLElement} */ (row).dataset.name ?? '',
        row.querySelector('.line.ok, .line.fail')?.textContent ?? '']).flat(),
      ...Array.from(document.querySelectorAll('#missions a.download'), (link) => /** @type {HTMLAnchorElement} */ (link).download),
      ...Array.from(/** @type {HTMLSelectElement} */ (document.getElementById('language')).options, (option) => option.text),
    ].filter((text) => text !== ''));

    it('says every word of the idle page in each language, within its boxes at 1280 and 360 pixels, and passes axe-core', async (t) => {
      await page.clear();
      await inEveryLanguage(t, 'the page idle', {axe: true, kept: await keptTexts()});
    });

    const everyKind = once(() => chooseRowsOfEveryKind(folder()));
    it('says every word of a row of every kind in each language, within its boxes, and passes axe-core', async (t) => {
      const rows = await everyKind();
      assert.deepEqual(rows.map((row) => row.result), ['ok', 'fail', 'ok', 'refused', 'ok'], 'a row of every kind');
      // A land at full size, which stays so in each language: its box scrolls, as it is meant to.
      await browser.click('button.full-size', 1);
      await inEveryLanguage(t, 'a row of every kind', {axe: true, kept: await keptTexts()});
      assert.deepEqual(await browser.evaluate(() => Array.from(document.querySelectorAll('button.full-size'),
        (button) => button.getAttribute('aria-pressed'))), ['false', 'true', 'false'], 'the land at full size stays so');
      await browser.click('button.full-size', 1);
    });

    it('says every word of the same session grown compact in each language, within its boxes', async (t) => {
      await everyKind();
      await page.chooseMissions(Array.from({length: 7}, (_, i) => namedMission(folder(), `more-${i + 1}.dat`)));
      await page.rowsSettled(12);
      assert.ok(await browser.evaluate(() => document.querySelector('#missions li.compact') !== null), 'the list is compact');
      await browser.click('button.show-land', 0);
      await browser.waitFor(() => document.querySelector('#missions .land img') !== null);
      await inEveryLanguage(t, 'a compact session', {axe: false, kept: await keptTexts()});
    });

    // The missions repaired anew in each language, in one code page: their files are the same
    // bytes under the same names whatever the page speaks: the files its links give, in every
    // language, and in English and the last, the browser's downloads of them and the members of
    // Download all's zip. A name the code page lacks characters of (Łódź in 1252) shows what a
    // language would change first: the NAME chunk.
    it('makes the same downloads whatever the language', async () => {
      const names = [namedMission(folder(), 'Łódź.dat'), ...missionPaths(['editor.dat'])];
      await chooseCodePage(1252);
      /** @param {Buffer} bytes */
      const digest = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
      /** @type {Map<string, [string, string][]>} each language's downloads, by name and digest */
      const downloads = new Map();
      /** @type {Map<string, [string, string][]>} the zip's members, in English and the last language */
      const zips = new Map();
      const last = /** @type {string} */ (tags.at(-1));
      try {
        for (const tag of tags) {
          await page.clear();
          await chooseLanguage(tag);
          const rows = await page.choose(names);
          assert.deepEqual(rows.map((row) => row.line), ['OK!', 'OK!'], `${tag}: repaired`);
          const linked = await linkedFiles();
          downloads.set(tag, linked);
          if (tag === english.tag || tag === last) {
            /** @type {[string, string][]} */
            const got = [];
            for (let i = 0; i < rows.length; ++i) {
              for (const link of [0, 1]) {
                const file = await browser.download(downloadsOfRow(i), link);
                assert.ok(file && file.bytes, `${tag}: ${rows[i].links[link]} downloads`);
                got.push([file.name, digest(file.bytes)]);
              }
            }
            assert.deepEqual(got, linked, `${tag}: the browser's downloads are the files of the links`);
            const zip = await browser.download('#download-all');
            assert.ok(zip && zip.bytes, `${tag}: the zip downloads`);
            zips.set(tag, zipMembers(zip.bytes));
          }
        }
      } finally {
        await page.clear();
      }
      const inEnglish = downloads.get(english.tag);
      assert.equal(inEnglish?.length, 4, 'the two files of each mission');
      for (const tag of tags) assert.deepEqual(downloads.get(tag), inEnglish, `${tag}: the files are English's, byte for byte`);
      assert.deepEqual(zips.get(last), zips.get(english.tag), `${last}: the zip's members are English's, byte for byte`);
    });
  });
}

/**
 * The file of each download link of the page: the name it is saved under and the SHA-256 of its
 * bytes, read from the session's output at the link's address (the page's content policy lets it
 * fetch nothing, a blob: address neither).
 * @returns {Promise<[string, string][]>}
 */
function linkedFiles() {
  return browser.evaluate(async () => {
    const session = /** @type {NonNullable<NonNullable<Window['missionfixTestHook']>['page']>} */ (
      window.missionfixTestHook?.page).session;
    const outputs = new Map(session.list().flatMap((entry) =>
      (entry.outcome && 'outputs' in entry.outcome ? entry.outcome.outputs ?? [] : [])
        .map((output) => [session.addressOf(output.blob), output.blob])));
    return Promise.all(Array.from(/** @type {NodeListOf<HTMLAnchorElement>} */ (document.querySelectorAll('#missions a.download')),
      async (link) => {
        const blob = outputs.get(link.href);
        if (!blob) throw new Error(`${link.download}: no file of the session at ${link.href}`);
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', await blob.arrayBuffer()));
        return /** @type {[string, string]} */ ([link.download, Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('')]);
      }));
  });
}

/**
 * Each member of a zip as Python's zipfile reads it: its name and the SHA-256 of its bytes.
 * @param {Buffer} bytes
 * @returns {[string, string][]}
 */
function zipMembers(bytes) {
  const read = spawnSync('python3', ['-c', `
import hashlib, io, json, sys, zipfile
with zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read())) as z:
    assert z.testzip() is None
    print(json.dumps([[i.filename, hashlib.sha256(z.read(i)).hexdigest()] for i in z.infolist()]))
`], {input: bytes, encoding: 'utf8', maxBuffer: 1 << 24});
  if (read.error) throw new Error(`no python3 to read the zip (scripts/web-test-tools.sh installs it): ${read.error.message}`);
  assert.equal(read.status, 0, `Python's zipfile: ${read.stderr}`);
  const members = JSON.parse(read.stdout);
  assert.equal(members.length, 4, 'the zip holds the two files of each mission');
  return members;
}
