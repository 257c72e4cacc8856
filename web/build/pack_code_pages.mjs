// @ts-check
// Packs the code-page tables of text/code_pages/ (made from Windows' own conversion; their form
// is in text/table_code_page.h) for the page's worker (worker/code_page_tables.js unpacks them),
// at build time: the tables of the pages that code_pages.json lists, which lie beside it.
//
// Each page is its data's runs in the order of their bytes, each run three numbers as
// unsigned LEB128: the bytes' step from the end of the run before, the code point's step from
// the end of the run before (zigzag: even forward, odd back) and the count less one; the page
// is the number of its runs and then its runs, compressed with DEFLATE (raw, as the browser's
// DecompressionStream('deflate-raw') takes it) and written in base64, about half the size
// without the compression. The same tables and the same zlib give the same bytes.
//
// What it packs is then unpacked again by the worker's own code and compared with the data,
// every code point of every page: a packing or an unpacking that strays throws, naming the first
// difference, and so fails the page's build.
import {readFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {deflateRawSync} from 'node:zlib';
import {unpackCodePageTable} from '../page/worker/code_page_tables.js';
import {readCodePageList} from './code_page_list.mjs';

/** @typedef {{bytes: number, codePoint: number, count: number, line: number}} Run */

/**
 * @param {string} file
 * @param {string} text
 * @returns {Run[]}
 */
function runsOf(file, text) {
  /** @type {Run[]} */
  const runs = [];
  text.split('\n').forEach((line, index) => {
    if (line === '' || line.startsWith('#')) return;
    const match = /^([0-9A-F]{2}|[0-9A-F]{4}) ([0-9A-F]{4})(?: ([1-9][0-9]*))?$/.exec(line);
    if (!match) throw new Error(`${file}:${index + 1}: not BYTES CODE_POINT [COUNT]: ${line}`);
    runs.push({bytes: parseInt(match[1], 16), codePoint: parseInt(match[2], 16),
               count: match[3] ? Number(match[3]) : 1, line: index + 1});
  });
  return runs;
}

/**
 * @param {number} value
 * @param {number[]} out
 */
function leb128(value, out) {
  do {
    const low = value & 0x7f;
    value = Math.floor(value / 0x80);
    out.push(value > 0 ? low | 0x80 : low);
  } while (value > 0);
}

/**
 * @param {string} file
 * @param {Run[]} runs
 */
function packed(file, runs) {
  /** @type {number[]} */
  const out = [];
  leb128(runs.length, out);
  let bytes = 0;
  let codePoint = 0;
  for (const run of runs) {
    const bytesStep = run.bytes - bytes;
    if (bytesStep < 0) throw new Error(`${file}:${run.line}: the runs are not in the order of their bytes`);
    const codePointStep = run.codePoint - codePoint;
    leb128(bytesStep, out);
    leb128(codePointStep >= 0 ? codePointStep * 2 : -codePointStep * 2 - 1, out);
    leb128(run.count - 1, out);
    bytes = run.bytes + run.count;
    codePoint = run.codePoint + run.count;
  }
  return deflateRawSync(Buffer.from(out), {level: 9}).toString('base64');
}

/** @param {Run[]} runs */
function tableOf(runs) {
  const table = new Uint16Array(0x10000);
  for (const run of runs) {
    for (let i = 0; i < run.count; ++i) table[run.codePoint + i] = run.bytes + i;
  }
  return table;
}

/**
 * Each listed page's table, packed, by its number; checked by unpacking it again.
 * @param {string} list  the list of code pages, beside their tables
 * @returns {Promise<Record<number, string>>}
 */
export async function packCodePages(list) {
  const folder = dirname(list);
  /** @type {Record<number, string>} */
  const tables = {};
  for (const {codePage} of readCodePageList(list)) {
    const file = join(folder, `${codePage}.txt`);
    const runs = runsOf(file, readFileSync(file, 'latin1'));
    tables[codePage] = packed(file, runs);
    const want = tableOf(runs);
    const got = await unpackCodePageTable(tables[codePage]);
    const at = want.findIndex((bytes, codePoint) => got[codePoint] !== bytes);
    if (at >= 0) {
      throw new Error(`code page ${codePage} unpacks U+${at.toString(16).toUpperCase().padStart(4, '0')} ` +
                      `as ${got[at].toString(16)}, not as its data's ${want[at].toString(16)}`);
    }
  }
  return tables;
}
