// @ts-check
// Puts the page together: missionfix.html, one file that holds the page (web/page/page.html),
// its style, its script, its worker's script and the core's WebAssembly; and beside it the page
// of the site form (the same, with the site's script), which make_site.mjs makes the site of.
//
//   node make_page.mjs --core missionfix-web.js --wasm missionfix-web.wasm \
//       --code-pages text/code_pages/code_pages.json --version VERSION \
//       --out missionfix.html [--site-page missionfix-site.html]
//
// The scripts are ES modules bundled by esbuild (bundle.mjs), each from an entry that hands them
// their data: the page's (web/page/main.js) the code pages offered; the worker's
// (web/page/worker/main.js) the core's module and the code pages' tables, packed
// (pack_code_pages.mjs); the site's (web/site/main.js) the page it adds to. page.html names what
// goes where by @NAME@ placeholders, filled in one pass: what is put in is never read
// for placeholders again. Before that, its texts are written in English from the page's words
// (web/page/words/), as its elements name them (page_words.js says how), and the line shown
// without JavaScript in every language the page speaks. The same bytes from the same inputs.
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {parseArgs} from 'node:util';
import {bundle, importPath, inertInScript, kWeb} from './bundle.mjs';
import {kLanguages} from '../page/words/languages.js';
import {Words} from '../page/words/words.js';
import {readCodePageList} from './code_page_list.mjs';
import {packCodePages} from './pack_code_pages.mjs';

/**
 * The page's HTML with each of `parts` put in where it names it (its name in capitals between
 * two at signs), in one pass; a placeholder without a part, or a part without its place, throws.
 * @param {string} html
 * @param {Record<string, string>} parts
 */
export function fillPage(html, parts) {
  const used = new Set();
  const filled = html.replace(/@([A-Z_]+)@/g, (placeholder, name) => {
    if (!(name in parts)) throw new Error(`page.html names ${placeholder}, which the build does not make`);
    used.add(name);
    return parts[name];
  });
  const unused = Object.keys(parts).filter((name) => !used.has(name));
  if (unused.length > 0) throw new Error(`page.html has no place for ${unused.map((n) => `@${n}@`).join(', ')}`);
  return filled;
}

/** @param {string} text */
const escapeHtml = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

/**
 * The page's HTML with its texts in the language of `words`: each element's data-words its
 * message, with the elements inside it that data-part names put in where the message names them,
 * and each data-words-label its aria-label. An element with words of its own beside its parts,
 * or with an element of its own kind inside, throws; so does a message missing, or one that does
 * not name each part.
 * @param {string} html
 * @param {Words} words
 */
export function pageInWords(html, words) {
  const worded = html.replace(/<([a-z][a-z0-9]*)(\s[^>]*?\bdata-words="([\w.]+)"[^>]*)>([\s\S]*?)<\/\1>/g,
                              (_, tag, attributes, id, content) => {
    if (new RegExp(`<${tag}[\\s>]`).test(content)) throw new Error(`page.html: ${id}: a <${tag}> inside its <${tag}>`);
    /** @type {Record<string, {html: string}>} */
    const parts = {};
    const rest = content.replace(/<([a-z][a-z0-9]*)\s[^>]*\bdata-part="(\w+)"[^>]*>[\s\S]*?<\/\1>/g,
                                 (/** @type {string} */ part, /** @type {string} */ _tag, /** @type {string} */ name) => {
      parts[name] = {html: part};
      return '';
    });
    if (rest.trim() !== '') throw new Error(`page.html: ${id} holds words of its own: ${rest.trim()}`);
    const pieces = words.pieces(id, parts);
    const named = pieces.filter((piece) => typeof piece !== 'string');
    if (named.length !== Object.keys(parts).length) throw new Error(`page.html: ${id} does not name each of its parts once`);
    const text = pieces.map((piece) => typeof piece === 'string' ? escapeHtml(piece) : piece.html).join('');
    return `<${tag}${attributes}>${text}</${tag}>`;
  });
  return worded.replace(/\sdata-words-label="([\w.]+)"/g,
                        (attribute, id) => `${attribute} aria-label="${escapeHtml(words.say(id))}"`);
}

/**
 * What the page says without JavaScript, which alone would know its reader's language: the line
 * in every language it speaks, each marked with its language.
 */
export function noScriptLines() {
  return kLanguages.map(({tag, messages}) =>
    `<p class="no-script" lang="${tag}">${escapeHtml(new Words(tag, messages).say('page.noScript'))}</p>`).join('\n');
}

/**
 * The page's code pages as the page's script gets them: number, title and languages.
 * @param {string} list
 */
function offeredCodePages(list) {
  return readCodePageList(list).map(({codePage, title, languages}) => ({codePage, title, languages}));
}

/**
 * The scripts of the page: the worker's, the page's own and the site form's.
 * @param {{core: string, codePages: string}} inputs
 */
export async function pageScripts({core, codePages}) {
  const offered = offeredCodePages(codePages);
  const tables = await packCodePages(codePages);
  const worker = bundle([
    `import createMissionfix from ${importPath(path.resolve(core))};`,
    'import {serveWorker} from \'./page/worker/main.js\';',
    `serveWorker(createMissionfix, ${JSON.stringify(tables)}, ${JSON.stringify(offered.map((p) => p.codePage))});`,
  ].join('\n'), {name: 'worker.js', outside: [path.resolve(core)]});
  const page = bundle([
    'import {startPage} from \'./page/main.js\';',
    `startPage(${JSON.stringify(offered)});`,
  ].join('\n'), {name: 'page.js'});
  const site = bundle([
    'import {startPage} from \'./page/main.js\';',
    'import {startSite} from \'./site/main.js\';',
    `startSite(startPage(${JSON.stringify(offered)}));`,
  ].join('\n'), {name: 'site.js'});
  return {worker, page, site};
}

/**
 * The page made of its parts, with `script` as its own script.
 * @param {{script: string, worker: string, wasm: Buffer, version: string}} parts
 */
export function pageOf({script, worker, wasm, version}) {
  const html = fs.readFileSync(path.join(kWeb, 'page', 'page.html'), 'utf8');
  const style = fs.readFileSync(path.join(kWeb, 'page', 'page.css'), 'utf8');
  const [english] = kLanguages;
  return fillPage(pageInWords(html, new Words(english.tag, english.messages)), {
    NO_SCRIPT: noScriptLines(),
    VERSION: version,
    STYLE: style,
    CORE_WASM: wasm.toString('base64'),
    WORKER_SCRIPT: inertInScript(worker),
    PAGE_SCRIPT: inertInScript(script),
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const {values} = parseArgs({options: {
    'core': {type: 'string'}, 'wasm': {type: 'string'}, 'code-pages': {type: 'string'},
    'version': {type: 'string'}, 'out': {type: 'string'}, 'site-page': {type: 'string'},
  }});
  const {core, wasm, version, out} = values;
  const codePages = values['code-pages'];
  if (!core || !wasm || !codePages || !version || !out) {
    console.error('usage: node make_page.mjs --core CORE.js --wasm CORE.wasm --code-pages LIST ' +
                  '--version VERSION --out missionfix.html [--site-page SITE.html]');
    process.exit(2);
  }
  try {
    const scripts = await pageScripts({core, codePages});
    const parts = {worker: scripts.worker, wasm: fs.readFileSync(wasm), version};
    fs.writeFileSync(out, pageOf({...parts, script: scripts.page}));
    const sitePage = values['site-page'];
    if (sitePage) fs.writeFileSync(sitePage, pageOf({...parts, script: scripts.site}));
  } catch (error) {
    console.error(`make_page: ${error instanceof Error ? error.message : error}`);
    process.exit(1);
  }
}
