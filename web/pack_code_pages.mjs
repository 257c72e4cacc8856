// Packs the code-page tables of text/code_pages/ (made from Windows' own conversion; their form
// is in text/table_code_page.h) into the script the page's worker decodes them from
// (missionfixCodePageTable in code_pages.js), at build time:
//
//   node pack_code_pages.mjs TABLES_FOLDER OUTPUT.js 1252 1250 ...
//
// Each page is its data's runs in the order of their bytes, each run three numbers as
// unsigned LEB128: the bytes' step from the end of the run before, the code point's step from
// the end of the run before (zigzag: even forward, odd back) and the count less one; the page
// is the number of its runs and then its runs, compressed with DEFLATE (raw, as the browser's
// DecompressionStream('deflate-raw') takes it) and written in base64: the four double-byte
// pages take about 91 KB so, 180 KB without the compression. The same tables and the same zlib
// give the same bytes.
import {readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {deflateRawSync} from 'node:zlib';

const [folder, output, ...pages] = process.argv.slice(2);

function fail(message) {
  console.error(`pack_code_pages: ${message}`);
  process.exit(1);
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

const lines = pages.map((page) => {
  const file = join(folder, `${page}.txt`);
  const data = packed(file, runsOf(file, readFileSync(file, 'latin1')));
  return `  ${page}: '${data}',`;
});
writeFileSync(output, [
  '// The code-page tables of text/code_pages/, packed by web/pack_code_pages.mjs; made by the',
  '// build, not by hand.',
  `const missionfixCodePageData = {`,
  ...lines,
  '};',
  '',
].join('\n'));
