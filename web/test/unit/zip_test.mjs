// @ts-check
// The page's zip writer (web/page/zip.js, "Download all"), run in node, on Blobs as the page
// holds them. Each zip is written to a
// file and read by two readers of other hands: Debian's unzip (`unzip -t`, its list of names,
// and an extraction into an empty folder) and Python's zipfile (testzip(), then every member
// read back and compared byte for byte with its file, name for name, with its date and the
// form of its headers). ZIP64 is checked from a limit the writer is told to lower, which takes
// the same paths as a zip past 4 GiB (which zip_large_test.mjs makes in Chromium).
//
//   node --test web/test/unit/zip_test.mjs
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, describe, test} from 'node:test';
import {crc32, makeZip} from '../../page/zip.js';
import {endRecords, hex64, inPieces, lopsided, noReaders, pythonReader, pythonVersion, unzipVersion, utf8,
        writeBlob} from '../zip_readers.mjs';

/** @typedef {import('../zip_readers.mjs').CaseFile} CaseFile */
/** @typedef {import('../zip_readers.mjs').PythonReport} PythonReport */
/** @typedef {import('../zip_readers.mjs').Member} Member */
/** @typedef {import('../zip_readers.mjs').EndRecords} EndRecords */
/** @typedef {import('../../page/zip.js').ZipOptions} ZipOptions */
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-zip-'));
after(() => fs.rmSync(work, {recursive: true, force: true}));

console.log(`zip writer web/page/zip.js under node ${process.version}; ` +
            `read by ${unzipVersion ?? 'no unzip'} and ${pythonVersion ?? 'no python3'} zipfile`);
/**
 * Where each entry's bytes are, for the readers: a file of its own.
 * @param {CaseFile[]} files
 * @param {string} folder
 */
function partsOf(files, folder) {
  return files.map((file, index) => {
    const part = path.join(folder, `expected-${index}`);
    fs.writeFileSync(part, file.bytes);
    return [part];
  });
}

/**
 * @param {CaseFile[]} files
 * @param {ZipOptions} options
 */
async function zipOf(files, options) {
  const blobs = files.map((file) => ({name: file.name, blob: file.blob ?? new Blob([file.bytes])}));
  return makeZip(blobs, options);
}

/**
 * @param {string} title
 * @param {CaseFile[]} files
 * @param {string[]} names
 * @param {ZipOptions} options
 */
async function checkZip(title, files, names, options) {
  const folder = fs.mkdtempSync(path.join(work, 'case-'));
  const archive = path.join(folder, 'all.zip');
  await writeBlob(await zipOf(files, options), archive);

  const tested = spawnSync('unzip', ['-t', archive], {encoding: 'utf8', env: utf8});
  if (names.length === 0) {
    // unzip's status 1 is a warning: an empty zip is the one it gives.
    assert.equal(tested.status, 1, tested.stdout + tested.stderr);
    assert.match(tested.stdout + tested.stderr, /zipfile is empty/);
  } else {
    assert.equal(tested.status, 0, `unzip -t on ${title}:\n${tested.stdout}${tested.stderr}`);
    assert.match(tested.stdout, /No errors detected/);
    const listed = execFileSync('unzip', ['-Z1', archive], {encoding: 'utf8', env: utf8});
    assert.deepEqual(listed.split('\n').filter(Boolean), names, 'the names unzip reads');
    // Extracted into an empty folder, every entry is a file of that folder, none elsewhere.
    const into = path.join(folder, 'extracted');
    execFileSync('unzip', ['-q', archive, '-d', into], {env: utf8});
    assert.deepEqual(fs.readdirSync(into).sort(), [...names].sort(), 'what unzip extracts');
    names.forEach((name, index) => assert.ok(
        Buffer.from(fs.readFileSync(path.join(into, name))).equals(Buffer.from(files[index].bytes)),
        `unzip extracts ${name} as it was`));
  }

  const manifest = path.join(folder, 'manifest.json');
  fs.writeFileSync(manifest, JSON.stringify(partsOf(files, folder)));
  /** @type {PythonReport} */
  const report = JSON.parse(execFileSync('python3', ['-c', pythonReader, archive, manifest],
                                         {encoding: 'utf8'}));
  assert.equal(report.testzip, null, 'Python finds no bad CRC');
  assert.deepEqual(report.members.map((m) => m.name), names, 'the names Python reads');
  report.members.forEach((member, index) => {
    assert.ok(member.same, `Python reads ${member.name} as it was`);
    assert.equal(member.size, files[index].bytes.length);
    assert.equal(member.compressedSize, member.size);
    assert.equal(member.method, 0, 'stored');
    assert.equal(member.flags & 0x0800, 0x0800, 'the UTF-8 flag');
  });
  const end = endRecords(archive);
  fs.rmSync(folder, {recursive: true, force: true});
  return {members: report.members, end};
}

/**
 * A zip below the ZIP64 limits is classic: no extra field, version 2.0, no zip64 end record.
 * @param {{members: Member[], end: EndRecords}} read
 * @param {number} count
 */
function assertClassic({members, end}, count) {
  for (const member of members) {
    assert.equal(member.extra, '', `${member.name}: no extra field`);
    assert.equal(member.versionNeeded, 20, `${member.name}: version 2.0 needed`);
  }
  assert.equal(end.zip64, false, 'no zip64 end record');
  assert.equal(end.entries, count);
}

const date = new Date(2025, 2, 9, 17, 41, 58);
const dateTime = [2025, 3, 9, 17, 41, 58];
const longName = 'L'.repeat(251) + '.dat'; // 255 UTF-16 units, the longest a name may be

// Each case: the files ({name, bytes}) in the order given, and the names the zip holds for them.
const cases = [
  {title: 'no files: an empty zip', files: [], names: []},
  {title: 'one mission', files: [{name: 'hill.dat', bytes: lopsided(1000)}], names: ['hill.dat']},
  {
    title: 'the same names again, numbered before the extension, without regard to case',
    files: [
      'hill.dat', 'hill.bmp', 'hill.dat', 'hill.bmp', 'hill.dat', 'HILL.DAT', 'hill (2).dat',
      'notes', 'notes', '.dat', '.dat', 'a.b.c', 'a.b.c', 'x\ud800.dat', 'x\udbff.dat',
    ].map((name, index) => ({name, bytes: lopsided(10 + index, index)})),
    // Lone surrogates are written as U+FFFD, and then the same.
    names: [
      'hill.dat', 'hill.bmp', 'hill (2).dat', 'hill (2).bmp', 'hill (3).dat', 'HILL (4).DAT',
      'hill (2) (2).dat', 'notes', 'notes (2)', '.dat', '.dat (2)', 'a.b.c', 'a.b (2).c',
      'x\ufffd.dat', 'x\ufffd (2).dat',
    ],
  },
  {
    title: 'names beyond ASCII: Cyrillic, CJK, an emoji, and the longest',
    files: ['Миссия у реки.dat', '任务地图 山.bmp', 'land 🗺️🏔.bmp', 'Ünïcödé – Ωmega.dat', longName]
        .map((name, index) => ({name, bytes: lopsided(100 + index, index)})),
    names: ['Миссия у реки.dat', '任务地图 山.bmp', 'land 🗺️🏔.bmp', 'Ünïcödé – Ωmega.dat', longName],
  },
  {
    title: 'names that would leave the folder become plain names in it',
    files: ['../up.dat', '..', '.', '', 'dir/in.dat', 'C:\\Windows\\x.bmp', '/root.dat', '\\\\host\\s']
        .map((name, index) => ({name, bytes: lopsided(3 + index, index)})),
    names: ['.._up.dat', '_', '_ (2)', '_ (3)', 'dir_in.dat', 'C__Windows_x.bmp', '_root.dat', '__host_s'],
  },
  {
    // As the browsers name a single download: what Windows refuses in a name becomes "_", what it
    // drops at a name's end goes, and a device's name or one its shell keeps gets "_" in front
    // (as Chromium's downloads on Windows do); a name that is none of them stays as it is.
    title: 'names Windows cannot create become names it can',
    files: [
      'v1.2:hill._ll', 'hill.._l.', 'a<b>c|d"e*f?.bmp', 'tab\tnew\nline\u001f._ne', 'trail. . ', '...',
      'CON._ON', 'nul.dat._at', 'Com1', 'lpt9.x.bmp', 'clock$.bmp', 'NUL.', 'desktop.ini', 'Thumbs.db',
      'COM10.bmp', 'console.dat', 'com0', 'nul_.dat', '.hidden._en', 'a:b', 'a_b',
    ].map((name, index) => ({name, bytes: lopsided(20 + index, index)})),
    names: [
      'v1.2_hill._ll', 'hill.._l', 'a_b_c_d_e_f_.bmp', 'tab_new_line_._ne', 'trail', '_',
      '_CON._ON', '_nul.dat._at', '_Com1', '_lpt9.x.bmp', '_clock$.bmp', '_NUL', '_desktop.ini', '_Thumbs.db',
      'COM10.bmp', 'console.dat', 'com0', 'nul_.dat', '.hidden._en', 'a_b', 'a_b (2)',
    ],
  },
  {
    title: 'empty files: a Blob of no parts, of an empty buffer, an empty File, among others',
    files: [
      {name: 'none.dat', bytes: new Uint8Array(0), blob: new Blob([])},
      {name: 'a.bmp', bytes: lopsided(7)},
      {name: 'empty.dat', bytes: new Uint8Array(0), blob: new Blob([new Uint8Array(0)])},
      {name: 'file.bmp', bytes: new Uint8Array(0), blob: new File([], 'chosen.bmp')},
    ],
    names: ['none.dat', 'a.bmp', 'empty.dat', 'file.bmp'],
  },
  {
    title: 'a file of several MiB, read in many chunks, between small ones',
    files: [
      {name: 'small.dat', bytes: lopsided(5)},
      (() => {
        const bytes = lopsided(5 * 1024 * 1024 + 3, 2);
        return {name: 'large.dat', bytes, blob: inPieces(bytes, 65537)};
      })(),
      {name: 'small.bmp', bytes: lopsided(9, 3)},
    ],
    names: ['small.dat', 'large.dat', 'small.bmp'],
  },
];

// A suite's skip is not counted as its tests' skips: each test is told.
describe('zips read by unzip and Python', () => {
  for (const {title, files, names} of cases) {
    test(title, {skip: noReaders}, async () => {
      const read = await checkZip(title, files, names, {date});
      assertClassic(read, names.length);
      for (const member of read.members) assert.deepEqual(member.dateTime, dateTime);
    });
  }

  test('the time is now, in local time, unless given', {skip: noReaders}, async () => {
    const before = Date.now();
    const {members} = await checkZip('now', [{name: 'a.dat', bytes: lopsided(4)}], ['a.dat'], {});
    const [year, month, day, hours, minutes, seconds] = members[0].dateTime;
    const written = new Date(year, month - 1, day, hours, minutes, seconds).getTime();
    assert.ok(written >= before - 2000 && written <= Date.now(), `written ${members[0].dateTime}`);
  });
});

// The limits lowered to `bytes` (sizes and offsets) or `entries`, and each field on either side
// of its limit: which entries have a zip64 extra field, of their sizes or offset, and what the
// classic end record holds (0xFFFFFFFF or 0xFFFF where the zip64 end record holds the value),
// the offsets and sizes worked out by hand.
// The entries are named "a.dat", "b.dat" ...: a local header of 35 bytes, 55 with the sizes
// in a zip64 extra field; a central header of 51, and 20 more for the sizes, 12 for the offset.
const kMax32 = 0xffffffff;
const zip64Cases = [
  {title: 'a size at the limit', sizes: [100, 99], limits: {bytes: 100},
   extras: ['sizes', 'offset 155'], directory: {offset: 289, size: 134},
   end: [2, kMax32, kMax32]},
  {title: 'a size one below the limit', sizes: [99], limits: {bytes: 100},
   extras: [''], directory: {offset: 134, size: 51},
   end: [1, 51, kMax32]},
  {title: 'an offset at the limit', sizes: [65, 0, 0], limits: {bytes: 100},
   extras: ['', 'offset 100', 'offset 135'], directory: {offset: 170, size: 177},
   end: [3, kMax32, kMax32]},
  {title: 'an offset one below the limit', sizes: [65, 0, 0], limits: {bytes: 101},
   extras: ['', '', 'offset 135'], directory: {offset: 170, size: 165},
   end: [3, kMax32, kMax32]},
  {title: 'the directory\'s offset at the limit', sizes: [65, 0], limits: {bytes: 135},
   extras: ['', ''], directory: {offset: 135, size: 102},
   end: [2, 102, kMax32]},
  {title: 'the directory\'s offset one below the limit', sizes: [65, 0], limits: {bytes: 136},
   extras: ['', ''], directory: {offset: 135, size: 102},
   end: [2, 102, 135], classic: true},
  {title: 'the directory\'s size at the limit', sizes: [0, 0, 0], limits: {bytes: 153},
   extras: ['', '', ''], directory: {offset: 105, size: 153},
   end: [3, kMax32, 105]},
  {title: 'the directory\'s size one below the limit', sizes: [0, 0, 0], limits: {bytes: 154},
   extras: ['', '', ''], directory: {offset: 105, size: 153},
   end: [3, 153, 105], classic: true},
  {title: 'a count of entries at the limit', sizes: [1, 2, 3], limits: {entries: 3},
   extras: ['', '', ''], directory: {offset: 111, size: 153},
   end: [0xffff, 153, 111]},
  {title: 'a count of entries one below the limit', sizes: [1, 2, 3], limits: {entries: 4},
   extras: ['', '', ''], directory: {offset: 111, size: 153},
   end: [3, 153, 111], classic: true},
];

/**
 * The zip64 extra field a case names, as Python gives it in hexadecimal: "sizes" (both, of
 * `size`) or "offset N".
 * @param {string} named
 * @param {number} size
 */
function zip64Extra(named, size) {
  if (named === 'sizes') return `01001000${hex64(size)}${hex64(size)}`;
  if (named.startsWith('offset ')) return `01000800${hex64(Number(named.slice(7)))}`;
  return '';
}

describe('ZIP64 from a lowered limit, read by unzip and Python', () => {
  for (const {title, sizes, limits, extras, directory, end, classic} of zip64Cases) {
    test(title, {skip: noReaders}, async () => {
      const files = sizes.map((size, index) => ({name: `${'abc'[index]}.dat`,
                                                 bytes: lopsided(size, index)}));
      const names = files.map((file) => file.name);
      const read = await checkZip(title, files, names, {date, zip64From: limits});
      read.members.forEach((member, index) => {
        const expected = zip64Extra(extras[index], sizes[index]);
        assert.equal(member.extra, expected, `${member.name}'s extra field`);
        assert.equal(member.versionNeeded, expected ? 45 : 20, `${member.name}'s version needed`);
      });
      assert.deepEqual([read.end.entries, read.end.directorySize, read.end.directoryOffset], end,
                       'the classic end record');
      assert.equal(read.end.zip64, !classic, 'a zip64 end record');
      if (!classic) {
        assert.deepEqual(
            [read.end.zip64Entries, read.end.zip64DirectorySize, read.end.zip64DirectoryOffset],
            [sizes.length, directory.size, directory.offset], 'the zip64 end record');
      } else {
        assert.deepEqual([directory.size, directory.offset], end.slice(1));
      }
    });
  }
});

describe('the CRC-32', () => {
  /** @param {string} text */
  const ascii = (text) => new TextEncoder().encode(text);
  /** @type {[string, Uint8Array, number][]} */
  const known = [
    ['nothing', new Uint8Array(0), 0],
    ['"a"', ascii('a'), 0xe8b7be43],
    ['"123456789"', ascii('123456789'), 0xcbf43926],
    ['the quick brown fox', ascii('The quick brown fox jumps over the lazy dog'), 0x414fa339],
    ['bytes 0 to 255', Uint8Array.from({length: 256}, (_, i) => i), 0x29058c73],
    ['1 MiB of zeros', new Uint8Array(1 << 20), 0xa738ea1c],
    ['1000 bytes of 0xFF', new Uint8Array(1000).fill(0xff), 0xe0533230],
  ];
  for (const [title, bytes, crc] of known) {
    test(`of ${title}`, () => assert.equal(crc32(0, bytes), crc));
  }

  const noZlib = !pythonVersion && 'python3 is needed for its zlib';
  test('in pieces of every length and alignment, as Python\'s zlib gives it whole', {skip: noZlib}, () => {
    const whole = lopsided(4099, 9);
    const zlibCrc = 'import sys, zlib; print(zlib.crc32(sys.stdin.buffer.read()))';
    const expected = Number(execFileSync('python3', ['-c', zlibCrc], {input: whole, encoding: 'utf8'}));
    for (const start of [0, 1, 2, 3, 5, 7]) {
      // Pieces of a buffer that starts `start` bytes into its ArrayBuffer.
      const shifted = new Uint8Array(new ArrayBuffer(whole.length + start), start);
      shifted.set(whole);
      for (const piece of [1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 1000, 4099]) {
        let crc = 0;
        for (let at = 0; at < shifted.length; at += piece) {
          crc = crc32(crc, shifted.subarray(at, at + piece));
        }
        assert.equal(crc, expected, `from byte ${start}, pieces of ${piece}`);
      }
    }
  });
});

describe('what the writer reports and refuses', () => {
  test('progress: from 0 to all the bytes, never back', async () => {
    /** @type {[number, number][]} */
    const seen = [];
    const files = [{name: 'a', blob: inPieces(lopsided(3 << 20), 100000)}, {name: 'b', blob: new Blob([])},
                   {name: 'c', blob: new Blob([lopsided(70000)])}];
    const total = (3 << 20) + 70000;
    await makeZip(files, {date, onProgress: (done, all) => seen.push([done, all])});
    assert.deepEqual(seen[0], [0, total]);
    assert.deepEqual(seen.at(-1), [total, total]);
    assert.ok(seen.length > 10, `reported ${seen.length} times, for 33 parts read`);
    for (let i = 1; i < seen.length; i++) {
      assert.ok(seen[i][0] >= seen[i - 1][0] && seen[i][1] === total, `report ${i}: ${seen[i]}`);
    }
  });

  test('the same files at the same time give the same bytes', async () => {
    const files = () => [{name: 'a.dat', blob: new Blob([lopsided(300)])}];
    const first = new Uint8Array(await (await makeZip(files(), {date})).arrayBuffer());
    const second = new Uint8Array(await (await makeZip(files(), {date})).arrayBuffer());
    assert.deepEqual(first, second);
    assert.equal((await makeZip(files(), {date})).type, 'application/zip');
  });

  // A Blob whose stream fails, or ends short: a File changed or removed once chosen.
  class FailingBlob extends Blob {
    stream() {
      return new ReadableStream({pull: (controller) => controller.error(new Error('the file is gone'))});
    }
  }
  class ShortBlob extends Blob {
    stream() {
      return new Blob([new Uint8Array(this.size - 1)]).stream();
    }
  }
  // What the writer refuses, given on purpose where its types say it may not be.
  /** @type {[string, () => Promise<unknown>, RegExp | typeof TypeError][]} */
  const refused = [
    // @ts-expect-error: not a list
    ['files that are not a list', () => makeZip({name: 'a', blob: new Blob([])}), TypeError],
    // @ts-expect-error: not a Blob
    ['a file without a Blob', () => makeZip([{name: 'a', blob: 'bytes'}]), TypeError],
    // @ts-expect-error: no name
    ['a file without a name', () => makeZip([{blob: new Blob([])}]), TypeError],
    ['a date that is not one', () => makeZip([], {date: new Date(NaN)}), TypeError],
    // @ts-expect-error: not a Date
    ['a date of another kind', () => makeZip([], {date: '2025-01-01'}), TypeError],
    ['a name longer than 65535 bytes of UTF-8',
     () => makeZip([{name: 'я'.repeat(40000), blob: new Blob([])}]), RangeError],
    ['a file that fails when read',
     () => makeZip([{name: 'a', blob: new FailingBlob(['x'])}]), /the file is gone/],
    ['a file shorter than its size',
     () => makeZip([{name: 'a', blob: new ShortBlob(['xyz'])}]), /3 bytes gave 2 bytes/],
  ];
  for (const [title, write, error] of refused) {
    test(`refuses ${title}`, () => assert.rejects(write, error));
  }

  test('the dates MS-DOS cannot hold are its first and last', async () => {
    /** @type {[number, number][]} */
    const stamps = [];
    for (const when of [new Date(1970, 0, 1), new Date(2200, 5, 5)]) {
      const zip = await makeZip([{name: 'a', blob: new Blob([])}], {date: when});
      const bytes = new Uint8Array(await zip.arrayBuffer());
      const view = new DataView(bytes.buffer);
      stamps.push([view.getUint16(12, true), view.getUint16(10, true)]);
    }
    // 1980-01-01 00:00:00 and 2107-12-31 23:59:58.
    assert.deepEqual(stamps, [[0x0021, 0x0000], [0xff9f, 0xbf7d]]);
  });
});
