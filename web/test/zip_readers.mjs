// @ts-check
// What the zip writer's tests share: the readers of other hands that read its zips (Debian's
// unzip, Python's zipfile), found on the PATH, and the bytes the tests give it. Used by
// unit/zip_test.mjs (in node, make test) and zip_large_test.mjs (a zip past 4 GiB made in
// Chromium, make test-web).
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import {Readable} from 'node:stream';
import {pipeline} from 'node:stream/promises';

/**
 * The readers, found on the PATH; their versions are printed with the run.
 * @param {string} program
 * @param {string[]} args
 * @param {RegExp} pattern  what of its output names its version
 */
export function versionOf(program, args, pattern) {
  const run = spawnSync(program, args, {encoding: 'utf8'});
  if (run.error) return null;
  return `${(`${run.stdout}\n${run.stderr}`.match(pattern) ?? ['?'])[0]} (${whichOf(program)})`;
}
/** @param {string} program */
export function whichOf(program) {
  return spawnSync('sh', ['-c', `command -v ${program}`], {encoding: 'utf8'}).stdout.trim();
}
export const unzipVersion = versionOf('unzip', ['-v'], /^UnZip [^\n]*/m);
export const pythonVersion = versionOf('python3', ['--version'], /Python \S+/);
export const noReaders = !unzipVersion || !pythonVersion
  ? 'unzip and python3 are needed to read the zips (scripts/web-test-tools.sh installs them)'
  : false;
// unzip prints and takes names in the locale's character set.
export const utf8 = {...process.env, LC_ALL: 'C.UTF-8'};

/**
 * A file of a case: its name, its bytes, and the Blob the zip is given (of its bytes unless
 * the case gives one).
 * @typedef {{name: string, bytes: Uint8Array<ArrayBuffer>, blob?: Blob}} CaseFile
 *
 * A member of the zip as Python reads it (pythonReader below).
 * @typedef {object} Member
 * @property {string} name
 * @property {number} size
 * @property {number} compressedSize
 * @property {number} crc
 * @property {number} method
 * @property {number} flags
 * @property {number[]} dateTime
 * @property {string} extra  in hexadecimal
 * @property {number} versionNeeded
 * @property {number} offset
 * @property {boolean} same  its bytes are the file's
 * @typedef {{testzip: string | null, members: Member[]}} PythonReport
 *
 * The end records (endRecords below); the zip64 ones' fields where there is one.
 * @typedef {object} EndRecords
 * @property {number} entries
 * @property {number} directorySize
 * @property {number} directoryOffset
 * @property {boolean} zip64
 * @property {number} [zip64Entries]
 * @property {number} [zip64DirectorySize]
 * @property {number} [zip64DirectoryOffset]
 */

/**
 * Bytes where every position differs from its neighbours, so that a shifted or swapped piece
 * shows.
 * @param {number} length
 */
export function lopsided(length, seed = 1) {
  const bytes = new Uint8Array(length);
  for (let i = 0; i < length; i++) bytes[i] = (i * 31 + (i >> 8) * 7 + seed * 13) & 0xff;
  return bytes;
}

/**
 * A Blob of `bytes` in parts of `piece` bytes: node's Blob streams a part as one chunk, a
 * browser's in chunks of its own size.
 * @param {Uint8Array<ArrayBuffer>} bytes
 * @param {number} piece
 */
export function inPieces(bytes, piece) {
  /** @type {Uint8Array<ArrayBuffer>[]} */
  const parts = [];
  for (let at = 0; at < bytes.length; at += piece) parts.push(bytes.subarray(at, at + piece));
  return new Blob(parts);
}

/**
 * @param {Blob} blob
 * @param {string} file
 */
export async function writeBlob(blob, file) {
  await pipeline(Readable.fromWeb(/** @type {import('node:stream/web').ReadableStream} */ (blob.stream())),
                 fs.createWriteStream(file));
}

// Python's view of a zip: testzip()'s answer, and for each member its name, header fields and
// whether its bytes equal the expected ones, read in pieces: the concatenation of the files the
// manifest names for it, in order.
export const pythonReader = `
import json, sys, zipfile
archive, manifest = sys.argv[1], json.load(open(sys.argv[2]))
with zipfile.ZipFile(archive) as z:
    report = {'testzip': z.testzip(), 'members': []}
    for info, parts in zip(z.infolist(), manifest + [None] * len(z.infolist())):
        same = parts is not None
        with z.open(info) as member:
            for part in parts or []:
                expected = open(part, 'rb').read()
                same = same and member.read(len(expected)) == expected
            same = same and member.read(1) == b''
        report['members'].append({
            'name': info.filename, 'size': info.file_size, 'compressedSize': info.compress_size,
            'crc': info.CRC, 'method': info.compress_type, 'flags': info.flag_bits,
            'dateTime': list(info.date_time), 'extra': info.extra.hex(),
            'versionNeeded': info.extract_version, 'offset': info.header_offset, 'same': same})
print(json.dumps(report))
`;

// The end records, read from the end of the zip file: the classic record (no comment is
// written), and the zip64 end record when its locator stands before it (with no extensible
// data, the record is right before its locator).
/**
 * @param {string} file
 * @returns {EndRecords}
 */
export function endRecords(file) {
  const fileSize = fs.statSync(file).size;
  const tail = Buffer.alloc(Math.min(fileSize, 56 + 20 + 22));
  const fd = fs.openSync(file, 'r');
  fs.readSync(fd, tail, 0, tail.length, fileSize - tail.length);
  fs.closeSync(fd);
  const end = tail.length - 22;
  assert.equal(tail.readUInt32LE(end), 0x06054b50, 'the zip ends with its end record');
  const locator = end - 20;
  const zip64 = locator >= 0 && tail.readUInt32LE(locator) === 0x07064b50;
  /** @type {EndRecords} */
  const record = {
    entries: tail.readUInt16LE(end + 10),
    directorySize: tail.readUInt32LE(end + 12),
    directoryOffset: tail.readUInt32LE(end + 16),
    zip64,
  };
  if (zip64) {
    const at = locator - 56;
    assert.equal(Number(tail.readBigUInt64LE(locator + 8)), fileSize - tail.length + at,
                 'the locator names the zip64 end record');
    assert.equal(tail.readUInt32LE(at), 0x06064b50, 'the zip64 end record');
    record.zip64Entries = Number(tail.readBigUInt64LE(at + 32));
    record.zip64DirectorySize = Number(tail.readBigUInt64LE(at + 40));
    record.zip64DirectoryOffset = Number(tail.readBigUInt64LE(at + 48));
  }
  return record;
}

// Writes the zip, has unzip test, list and extract it and Python read it; checks what both
// say against the files and the names expected. Answers Python's report and the end records.
/** @param {number} value */
export function hex64(value) {
  const bytes = Buffer.alloc(8);
  bytes.writeBigUInt64LE(BigInt(value));
  return bytes.toString('hex');
}

