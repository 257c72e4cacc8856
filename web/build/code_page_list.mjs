// @ts-check
// The code pages the page offers, read from their one list, text/code_pages/code_pages.json
// (text/code_pages/README.md says the form; cmake/code_pages.cmake checks it and its tables in
// every build), for the page's build (make_page.mjs, pack_code_pages.mjs) and
// scripts/compare-web-codepages.mjs.
import {readFileSync} from 'node:fs';

/** @typedef {{codePage: number, title: string, locale: string, languages: string[]}} CodePage */

const isText = (/** @type {unknown} */ value) => typeof value === 'string';

/**
 * The list's pages in its order: {codePage, title, locale, languages}, languages in lower case,
 * '*' for every tag no page lists. Text that is not JSON, or a page of the wrong form, throws,
 * naming it.
 * @param {string} text
 * @param {string} file
 * @returns {CodePage[]}
 */
export function parseCodePageList(text, file) {
  let list;
  try {
    list = JSON.parse(text);
  } catch (error) {
    throw new Error(`${file}: not JSON: ${error instanceof Error ? error.message : error}`);
  }
  if (!Array.isArray(list?.pages)) throw new Error(`${file}: no array of pages`);
  return list.pages.map((/** @type {any} */ page, /** @type {number} */ index) => {
    const {code_page: codePage, title, wine_locale: locale, languages} = page ?? {};
    if (!Number.isInteger(codePage) || !isText(title) || !isText(locale) ||
        !Array.isArray(languages) || !languages.every(isText)) {
      throw new Error(`${file}: page ${index + 1}: not a code_page number, a title, a ` +
                      `wine_locale and languages: ${JSON.stringify(page)}`);
    }
    return {codePage, title, locale, languages};
  });
}

/** @param {string} file */
export function readCodePageList(file) {
  return parseCodePageList(readFileSync(file, 'utf8'), file);
}
