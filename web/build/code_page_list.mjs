// @ts-check
// The code pages the page offers, read from their one list, text/code_pages/code_pages.tsv (its
// head says the form; cmake/code_pages.cmake checks it and its tables in every build), for the
// page's build and scripts/compare-web-codepages.mjs. Run by the build, it writes the list as
// the script that the page's and the worker's scripts begin their code pages with
// (missionfixCodePages, which code_pages.js uses):
//
//   node code_page_list.mjs CODE_PAGES.tsv OUTPUT.js
import {readFileSync, writeFileSync} from 'node:fs';
import {fileURLToPath} from 'node:url';

const kHead = 'code_page\ttitle\twine_locale\tlanguages';

/** @typedef {{codePage: number, title: string, locale: string, languages: string[]}} CodePage */

/**
 * The list's pages in its order: {codePage, title, locale, languages}, languages in lower case,
 * '*' for every tag no page lists. A line of the wrong form throws, naming it.
 * @param {string} text
 * @param {string} file
 * @returns {CodePage[]}
 */
export function parseCodePageList(text, file) {
  /** @type {CodePage[]} */
  const pages = [];
  let headed = false;
  text.split('\n').forEach((raw, index) => {
    const line = raw.replace(/\r$/, '');
    if (line === '' || line.startsWith('#')) return;
    const fault = (/** @type {string} */ what) => new Error(`${file}:${index + 1}: ${what}: ${line}`);
    if (!headed) {
      if (line !== kHead) throw fault('not the head of code_page, title, wine_locale, languages');
      headed = true;
      return;
    }
    const fields = line.split('\t');
    if (fields.length !== 4) throw fault(`${fields.length} fields, not 4 separated by tabs`);
    const [number, title, locale, languages] = fields;
    if (!/^[1-9][0-9]*$/.test(number)) throw fault('the code page is not a number');
    pages.push({codePage: Number(number), title, locale, languages: languages.split(' ')});
  });
  return pages;
}

/** @param {string} file */
export function readCodePageList(file) {
  return parseCodePageList(readFileSync(file, 'utf8'), file);
}

/**
 * A string as JavaScript reads it between single quotes.
 * @param {string} text
 */
function quoted(text) {
  return `'${text.replace(/[\\']/g, '\\$&')}'`;
}

/**
 * The script of the list, which the page's and the worker's scripts hold.
 * @param {CodePage[]} pages
 */
export function codePageListScript(pages) {
  return [
    '// The code pages the page offers, in the order it offers them, and the browser languages',
    '// whose Windows has each (missionfixCodePageOfLanguage): from their list,',
    '// text/code_pages/code_pages.tsv, made by the build (web/code_page_list.mjs), not by hand.',
    'const missionfixCodePages = [',
    ...pages.map(({codePage, title, languages}) =>
      `  {codePage: ${codePage}, title: ${quoted(title)}, languages: [` +
      `${languages.map(quoted).join(', ')}]},`),
    '];',
    '',
  ].join('\n');
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [table, output] = process.argv.slice(2);
  try {
    writeFileSync(output, codePageListScript(readCodePageList(table)));
  } catch (error) {
    console.error(`code_page_list: ${error instanceof Error ? error.message : error}`);
    process.exit(1);
  }
}
