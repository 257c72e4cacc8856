// Packs the code-page tables of text/code_pages/ (made from Windows' own conversion; their form
// is in text/table_code_page.h) into the script the page's worker decodes them from
// (missionfixCodePageTable in code_pages.js), at build time: the tables of the pages that
// code_pages.json lists, which lie beside it.
//
//   node pack_code_pages.mjs text/code_pages/code_pages.json OUTPUT.js
//
// Each page is its data's runs in the order of their bytes, each run three numbers as
// unsigned LEB128: the bytes' step from the end of the run before, the code point's step from
// the end of the run before (zigzag: even forward, odd back) and the count less one; the page
// is the number of its runs and then its runs, compressed with DEFLATE (raw, as the browser's
// DecompressionStream('deflate-raw') takes it) and written in base64: the four double-byte
// pages take about 91 KB so, 180 KB without the compression. The same tables and the same zlib
// give the same bytes.
//
// What it writes is then unpacked again by the worker's own code (code_pages.js, in a context of
// its own) and compared with the data, every code point of every page: a packing or an unpacking
// that strays fails the build, naming the first difference.
import {readFileSync, writeFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import vm from 'node:vm';
import {deflateRawSync} from 'node:zlib';
import {readCodePageList} from './code_page_list.mjs';

function fail(message) {
  console.error(`pack_code_pages: ${message}`);
  process.exit(1);
}

const [list, output] = process.argv.slice(2);
const folder = dirname(list);
let pages;
try {
  pages = readCodePageList(list).map(({codePage}) => String(codePage));
} catch (error) {
  fail(error.message);
}

function runsOf(file, text) {
  const runs = [];
  text.split('\n').forEach((line, index) => {
    if (line === '' || line.startsWith('#')) return;
    const match = /^([0-9A-F]{2}|[0-9A-F]{4}) ([0-9A-F]{4})(?: ([1-9][0-9]*))?$/.exec(line);
    if (!match) fail(`${file}:${index + 1}: not BYTES CODE_POINT [COUNT]: ${line}`);
    runs.push({bytes: parseInt(match[1], 16), codePoint: parseInt(match[2], 16),
               count: match[3] ? Number(match[3]) : 1, line: index + 1});
  });
  return runs;
}

function leb128(value, out) {
  do {
    const low = value & 0x7f;
    value = Math.floor(value / 0x80);
    out.push(value > 0 ? low | 0x80 : low);
  } while (value > 0);
}

function packed(file, runs) {
  const out = [];
  leb128(runs.length, out);
  let bytes = 0;
  let codePoint = 0;
  for (const run of runs) {
    const bytesStep = run.bytes - bytes;
    if (bytesStep < 0) fail(`${file}:${run.line}: the runs are not in the order of their bytes`);
    const codePointStep = run.codePoint - codePoint;
    leb128(bytesStep, out);
    leb128(codePointStep >= 0 ? codePointStep * 2 : -codePointStep * 2 - 1, out);
    leb128(run.count - 1, out);
    bytes = run.bytes + run.count;
    codePoint = run.codePoint + run.count;
  }
  return deflateRawSync(Buffer.from(out), {level: 9}).toString('base64');
}

function tableOf(runs) {
  const table = new Uint16Array(0x10000);
  for (const run of runs) {
    for (let i = 0; i < run.count; ++i) table[run.codePoint + i] = run.bytes + i;
  }
  return table;
}

const runsOfPage = new Map();
const lines = pages.map((page) => {
  const file = join(folder, `${page}.txt`);
  const runs = runsOf(file, readFileSync(file, 'latin1'));
  runsOfPage.set(page, runs);
  return `  ${page}: '${packed(file, runs)}',`;
});
const script = [
  '// The code-page tables of text/code_pages/, packed by web/pack_code_pages.mjs; made by the',
  '// build, not by hand.',
  `const missionfixCodePageData = {`,
  ...lines,
  '};',
  '',
].join('\n');

const worker = vm.createContext({atob, Blob, DecompressionStream, Response, Uint8Array,
                                 Uint16Array});
const codePages = readFileSync(join(dirname(fileURLToPath(import.meta.url)), 'code_pages.js'),
                               'utf8');
vm.runInContext(`${script}\n${codePages}\nthis.unpack = missionfixCodePageTable;`, worker);
for (const page of pages) {
  const want = tableOf(runsOfPage.get(page));
  const got = await worker.unpack(Number(page));
  const at = want.findIndex((bytes, codePoint) => got[codePoint] !== bytes);
  if (at >= 0) {
    fail(`code page ${page} unpacks U+${at.toString(16).toUpperCase().padStart(4, '0')} as ` +
         `${got[at].toString(16)}, not as its data's ${want[at].toString(16)}`);
  }
}
writeFileSync(output, script);
