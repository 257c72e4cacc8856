// @ts-check
// A zip of the page's downloads ("Download all"): makeZip(files, options) answers one
// Blob of type application/zip that holds each {name, blob} of `files` as a stored entry
// (method 0, no compression: a repaired copy and a BMP of land compress little, and a stored
// entry needs no copy of its bytes).
//
// The zip is a Blob made of small header buffers and the files' own Blobs: the bytes of a file
// are never copied, so the memory the zip takes is a few hundred bytes an entry whatever the
// files hold. Each file is read once, as a stream, for its CRC-32, before the zip is put
// together; the headers then carry the sizes and CRCs themselves, with no data descriptors.
//
// Names are written as UTF-8, with general-purpose flag bit 11 set. An entry's name is always
// one plain file name at the top of the archive that Windows can create, made so as the browsers
// make the name of a single download: "/", "\", the other characters Windows refuses in a name
// (< > : " | ? * and the control characters) become "_", trailing full stops and blanks go (Windows
// drops them), a name that Windows reserves for a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1
// to LPT9, CLOCK$, alone or before a full stop: nul.dat) or its shell (desktop.ini, thumbs.db)
// gets "_" in front, as Chromium's downloads on Windows do, and a name left empty becomes "_";
// so no entry extracts outside the folder it is extracted into, or fails to. A name already in
// the zip (compared without regard to case, as Windows compares names when the zip is
// extracted) gets " (2)", " (3)" ... before its extension, the first of them not taken, in time
// linear in the number of files. The files' bytes are never changed.
//
// ZIP64 (APPNOTE 4.5.3 and 4.3.14-15) exactly where a classic field cannot hold a value: an
// entry's sizes, or the offset of its local header, from 0xFFFFFFFF; the central directory's
// size or offset from 0xFFFFFFFF; the number of entries from 0xFFFF. A zip below those stays
// in the classic form, with no extra fields.
//
// Throws a TypeError when `files` is not a list of {name: string, blob: Blob} or options.date
// is not a valid Date, a RangeError when a name's UTF-8 is longer than a zip name can be; a
// failed read of a file (a File removed from the disk, say) rejects with the stream's error,
// and a file that answers another size than its Blob's with an Error.

/**
 * @typedef {{name: string, blob: Blob}} ZipFile  a file of the zip: its name and its bytes
 * @typedef {object} ZipOptions
 * @property {(done: number, total: number) => void} [onProgress]
 * @property {Date} [date]
 * @property {{bytes?: number, entries?: number}} [zip64From]
 * @typedef {{bytes: number, entries: number}} ZipLimits  from where a field takes the ZIP64 form
 * @typedef {{date: number, time: number}} DosStamp
 * @typedef {object} ZipEntry  a file as the zip writes it: what its headers hold
 * @property {Blob} blob
 * @property {Uint8Array} nameBytes
 * @property {number} size
 * @property {number} crc
 * @property {number} offset  of its local header in the zip
 * @property {boolean} zip64Offset
 * @property {boolean} zip64Sizes
 */

// Local file header (APPNOTE 4.3.7), followed by the name and the extra field.
const kLocalSignature = 0x04034b50;
const kLocalHeaderSize = 30;
// Central directory file header (4.3.12), followed by the name and the extra field.
const kCentralSignature = 0x02014b50;
const kCentralHeaderSize = 46;
// End of central directory record (4.3.16), with no comment.
const kEndSignature = 0x06054b50;
const kEndSize = 22;
// Zip64 end of central directory record (4.3.14) and its locator (4.3.15).
const kZip64EndSignature = 0x06064b50;
const kZip64EndSize = 56;
// The record's size field counts what follows it: the record less its signature and size.
const kZip64EndRemaining = kZip64EndSize - 12;
const kZip64LocatorSignature = 0x07064b50;
const kZip64LocatorSize = 20;
// Zip64 extended information extra field (4.5.3): id, size, then 8-byte values, only those
// whose classic field holds 0xFFFFFFFF, in the order original size, compressed size, local
// header offset.
const kZip64ExtraId = 0x0001;
const kExtraHeaderSize = 4;
const kZip64ValueSize = 8;

// The largest values of the classic fields: these values themselves say "in the ZIP64 form".
const kClassicMaxBytes = 0xffffffff;
const kClassicMaxEntries = 0xffff;

// Version needed to extract (4.4.3): 2.0 for a stored entry, 4.5 for one with ZIP64 fields.
const kVersionClassic = 20;
const kVersionZip64 = 45;
// Version made by (4.4.2): host 3 (Unix), zip format version 6.3, the first with the UTF-8 flag.
// Not MS-DOS: Info-ZIP's unzip takes the names of an MS-DOS host for the OEM code page's even
// when the UTF-8 flag is set.
const kVersionMadeBy = (3 << 8) | 63;
// External attributes (4.4.15) of a Unix host: the file's mode in the high 16 bits, a
// regular file that all may read (0o100644); unzip gives an extracted file this mode.
const kExternalAttributes = 0o100644 * 0x10000;
// General-purpose bit 11 (4.4.4): the name is UTF-8.
const kFlagUtf8 = 0x0800;
const kMethodStored = 0;
const kMaxNameBytes = 0xffff;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// CRC-32 (the polynomial 0xEDB88320, reflected) by slicing-by-8: table k gives the CRC of a
// byte followed by k zero bytes, so that eight bytes are taken in each step, read as two
// little-endian 32-bit words.
function makeCrcTables() {
  const tables = new Int32Array(8 * 256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let bit = 0; bit < 8; bit++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    tables[n] = c;
  }
  for (let n = 0; n < 256; n++) {
    for (let k = 1; k < 8; k++) {
      const previous = tables[(k - 1) * 256 + n];
      tables[k * 256 + n] = tables[previous & 0xff] ^ (previous >>> 8);
    }
  }
  return tables;
}
// Made once, as the module loads (8 KiB): no state for a caller to share.
const kCrcTables = makeCrcTables();
// The words are read through an Int32Array, in the machine's order: where that is not little-
// endian, every byte goes through the table of one byte instead.
const kLittleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

/**
 * The CRC register `c` (inverted) after the bytes from `from` to `to`, one at a time.
 * @param {number} c
 * @param {Uint8Array} bytes
 * @param {number} from
 * @param {number} to
 * @param {Int32Array} t  the tables
 */
function crcBytes(c, bytes, from, to, t) {
  for (let i = from; i < to; i++) c = t[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return c;
}

/**
 * The CRC-32 of what `crc` was the CRC of, followed by `bytes` (crc32(0, whole) is the CRC).
 * @param {number} crc
 * @param {Uint8Array} bytes
 * @returns {number}
 */
export function crc32(crc, bytes) {
  const t = kCrcTables;
  const end = bytes.length;
  // The words start at a multiple of 4 in the buffer, where an Int32Array may start.
  const start = Math.min(end, (4 - (bytes.byteOffset % 4)) % 4);
  const pairs = kLittleEndian ? (end - start) >> 3 : 0;
  if (pairs === 0) return ~crcBytes(~crc, bytes, 0, end, t) >>> 0;
  let c = crcBytes(~crc, bytes, 0, start, t);
  const words = new Int32Array(bytes.buffer, bytes.byteOffset + start, pairs * 2);
  for (let w = 0; w < words.length; w += 2) {
    const low = c ^ words[w];
    const high = words[w + 1];
    c = t[1792 + (low & 0xff)] ^ t[1536 + ((low >>> 8) & 0xff)] ^
        t[1280 + ((low >>> 16) & 0xff)] ^ t[1024 + (low >>> 24)] ^
        t[768 + (high & 0xff)] ^ t[512 + ((high >>> 8) & 0xff)] ^
        t[256 + ((high >>> 16) & 0xff)] ^ t[high >>> 24];
  }
  return ~crcBytes(c, bytes, start + pairs * 8, end, t) >>> 0;
}

/**
 * Reads the Blob as a stream for its CRC-32, telling `onRead` each chunk's length.
 * @param {Blob} blob
 * @param {(length: number) => void} onRead
 */
async function crcOfBlob(blob, onRead) {
  const reader = blob.stream().getReader();
  let crc = 0;
  let read = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    crc = crc32(crc, value);
    read += value.length;
    onRead(value.length);
  }
  if (read !== blob.size) {
    throw new Error(`a file of ${blob.size} bytes gave ${read} bytes when read`);
  }
  return crc;
}

/**
 * The date and time of MS-DOS (4.4.6), in local time, from 1980 to 2107, to 2 seconds.
 * @param {unknown} date  a Date, or what the caller gave instead
 * @returns {DosStamp}
 */
function dosDateTime(date) {
  if (!(date instanceof Date) || Number.isNaN(date.getTime())) {
    throw new TypeError('the zip\'s date is not a valid Date');
  }
  const year = date.getFullYear();
  if (year < 1980) return {date: (1 << 5) | 1, time: 0};
  if (year > 2107) return {date: (127 << 9) | (12 << 5) | 31, time: (23 << 11) | (59 << 5) | 29};
  return {
    date: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
    time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
  };
}

// The characters Windows refuses in a file name, and what it drops at a name's end.
const kRefused = /[\u0000-\u001f<>:"/\\|?*]/g;
const kDroppedAtEnd = /[. ]+$/;
// The device names of Windows, alone or before a full stop, and the names its shell keeps.
const kReserved =
  /^(?:(?:con|prn|aux|nul|com[1-9]|lpt[1-9]|clock\$)(?:\..*)?|desktop\.ini|thumbs\.db)$/is;

/**
 * A name that extracts as one file in the folder the zip is extracted into, on Windows too
 * (see the top of this file), with each lone surrogate as U+FFFD, as its UTF-8 will have it,
 * so that names are compared as written.
 * @param {string} name
 */
function plainFileName(name) {
  const plain = decoder.decode(encoder.encode(name)).replace(kRefused, '_')
    .replace(kDroppedAtEnd, '');
  if (plain === '') return '_';
  return kReserved.test(plain) ? `_${plain}` : plain;
}

/**
 * The names given so far, and for each name asked again the number its next copy tries first,
 * so that many files of one name are numbered in linear time.
 * @typedef {{taken: Set<string>, next: Map<string, number>}} Names
 */

/**
 * `name`, or the first of "stem (2).ext", "stem (3).ext" ... not taken; names are compared in
 * upper case.
 * @param {string} name
 * @param {Names} names
 */
function uniqueName(name, {taken, next}) {
  const key = name.toUpperCase();
  if (!taken.has(key)) {
    taken.add(key);
    return name;
  }
  const dot = name.lastIndexOf('.');
  const [stem, extension] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ''];
  let n = next.get(key) ?? 2;
  let unique = `${stem} (${n})${extension}`;
  while (taken.has(unique.toUpperCase())) unique = `${stem} (${++n})${extension}`;
  next.set(key, n + 1);
  taken.add(unique.toUpperCase());
  return unique;
}

/**
 * @param {unknown} files
 * @returns {asserts files is ZipFile[]}
 */
function checkFiles(files) {
  if (!Array.isArray(files)) throw new TypeError('the zip\'s files are not a list');
  for (const file of files) {
    if (typeof file?.name !== 'string' || !(file.blob instanceof Blob)) {
      throw new TypeError('each file of a zip is {name: string, blob: Blob}');
    }
  }
}

/**
 * @param {DataView} view
 * @param {number} at
 * @param {number} value
 */
function putU16(view, at, value) {
  view.setUint16(at, value, true);
}
/**
 * @param {DataView} view
 * @param {number} at
 * @param {number} value
 */
function putU32(view, at, value) {
  view.setUint32(at, value, true);
}
/**
 * Numbers up to 2^53, as two 32-bit halves.
 * @param {DataView} view
 * @param {number} at
 * @param {number} value
 */
function putU64(view, at, value) {
  view.setUint32(at, value % 0x100000000, true);
  view.setUint32(at + 4, Math.floor(value / 0x100000000), true);
}

/**
 * The zip64 extra field of `values` (those whose classic fields hold 0xFFFFFFFF), written at
 * `at`; answers its size.
 * @param {DataView} view
 * @param {number} at
 * @param {number[]} values
 */
function putZip64Extra(view, at, values) {
  if (values.length === 0) return 0;
  putU16(view, at, kZip64ExtraId); //   0: header id
  putU16(view, at + 2, values.length * kZip64ValueSize); //   2: data size
  values.forEach((value, k) => putU64(view, at + kExtraHeaderSize + k * kZip64ValueSize, value));
  return kExtraHeaderSize + values.length * kZip64ValueSize;
}
/** @param {number[]} values */
function zip64ExtraSize(values) {
  return values.length === 0 ? 0 : kExtraHeaderSize + values.length * kZip64ValueSize;
}

/**
 * An entry's classic field: the value, or 0xFFFFFFFF when it is in the zip64 extra field.
 * @param {number} value
 * @param {boolean} inZip64
 */
function classic(value, inZip64) {
  return inZip64 ? kClassicMaxBytes : value;
}

/**
 * The fields a local header and a central directory header share, in the same order in both
 * (4.3.7 from its offset 4, 4.3.12 from its offset 6), written from `at`: from the version
 * needed to extract to the extra field's length.
 * @param {DataView} view
 * @param {number} at
 * @param {ZipEntry} entry
 * @param {DosStamp} stamp
 * @param {number[]} extra  the values of the header's zip64 extra field
 */
function putEntryFields(view, at, entry, stamp, extra) {
  putU16(view, at, extra.length > 0 ? kVersionZip64 : kVersionClassic); //  +0: version needed
  putU16(view, at + 2, kFlagUtf8); //                 +2: general-purpose flags
  putU16(view, at + 4, kMethodStored); //             +4: compression method
  putU16(view, at + 6, stamp.time); //                +6: modification time
  putU16(view, at + 8, stamp.date); //                +8: modification date
  putU32(view, at + 10, entry.crc); //               +10: CRC-32
  putU32(view, at + 14, classic(entry.size, entry.zip64Sizes)); // +14: compressed size
  putU32(view, at + 18, classic(entry.size, entry.zip64Sizes)); // +18: uncompressed size
  putU16(view, at + 22, entry.nameBytes.length); //  +22: name length
  putU16(view, at + 24, zip64ExtraSize(extra)); //   +24: extra field length
}

/**
 * @param {ZipEntry} entry
 * @param {DosStamp} stamp
 */
function localHeader(entry, stamp) {
  // In a local header, a zip64 extra field holds both sizes (4.5.3).
  const extra = entry.zip64Sizes ? [entry.size, entry.size] : [];
  const size = kLocalHeaderSize + entry.nameBytes.length + zip64ExtraSize(extra);
  const buffer = new ArrayBuffer(size);
  const view = new DataView(buffer);
  putU32(view, 0, kLocalSignature); //              0: signature
  putEntryFields(view, 4, entry, stamp, extra); //  4: version needed ... 28: extra field length
  new Uint8Array(buffer, kLocalHeaderSize).set(entry.nameBytes);
  putZip64Extra(view, kLocalHeaderSize + entry.nameBytes.length, extra);
  return buffer;
}

/** @param {ZipEntry} entry */
function centralHeaderValues(entry) {
  const values = entry.zip64Sizes ? [entry.size, entry.size] : [];
  if (entry.zip64Offset) values.push(entry.offset);
  return values;
}
/** @param {ZipEntry} entry */
function centralHeaderSize(entry) {
  return kCentralHeaderSize + entry.nameBytes.length + zip64ExtraSize(centralHeaderValues(entry));
}

/**
 * Writes the entry's central directory header at `at`; answers its size.
 * @param {DataView} view
 * @param {number} at
 * @param {ZipEntry} entry
 * @param {DosStamp} stamp
 */
function putCentralHeader(view, at, entry, stamp) {
  const extra = centralHeaderValues(entry);
  putU32(view, at, kCentralSignature); //            0: signature
  putU16(view, at + 4, kVersionMadeBy); //           4: version made by
  putEntryFields(view, at + 6, entry, stamp, extra); // 6: version needed ... 30: extra field length
  putU16(view, at + 32, 0); //                      32: comment length
  putU16(view, at + 34, 0); //                      34: disk number where the entry starts
  putU16(view, at + 36, 0); //                      36: internal attributes
  putU32(view, at + 38, kExternalAttributes); //    38: external attributes
  putU32(view, at + 42, classic(entry.offset, entry.zip64Offset)); // 42: local header offset
  new Uint8Array(view.buffer, at + kCentralHeaderSize).set(entry.nameBytes);
  putZip64Extra(view, at + kCentralHeaderSize + entry.nameBytes.length, extra);
  return centralHeaderSize(entry);
}

/**
 * The central directory, then the end records: the zip64 ones only where the classic record
 * cannot hold the count, the directory's size or its offset.
 * @param {ZipEntry[]} entries
 * @param {DosStamp} stamp
 * @param {number} directoryOffset
 * @param {ZipLimits} limits
 */
function centralDirectory(entries, stamp, directoryOffset, limits) {
  const directorySize = entries.reduce((sum, entry) => sum + centralHeaderSize(entry), 0);
  const manyEntries = entries.length >= limits.entries;
  const largeSize = directorySize >= limits.bytes;
  const farOffset = directoryOffset >= limits.bytes;
  const zip64 = manyEntries || largeSize || farOffset;
  const endsSize = (zip64 ? kZip64EndSize + kZip64LocatorSize : 0) + kEndSize;
  const buffer = new ArrayBuffer(directorySize + endsSize);
  const view = new DataView(buffer);
  let at = 0;
  for (const entry of entries) at += putCentralHeader(view, at, entry, stamp);
  if (zip64) {
    const zip64EndOffset = directoryOffset + directorySize;
    putU32(view, at, kZip64EndSignature); //        0: signature
    putU64(view, at + 4, kZip64EndRemaining); //    4: size of the rest of the record
    putU16(view, at + 12, kVersionMadeBy); //      12: version made by
    putU16(view, at + 14, kVersionZip64); //       14: version needed
    putU32(view, at + 16, 0); //                   16: number of this disk
    putU32(view, at + 20, 0); //                   20: disk where the directory starts
    putU64(view, at + 24, entries.length); //      24: entries on this disk
    putU64(view, at + 32, entries.length); //      32: entries in all
    putU64(view, at + 40, directorySize); //       40: size of the directory
    putU64(view, at + 48, directoryOffset); //     48: offset of the directory
    at += kZip64EndSize;
    putU32(view, at, kZip64LocatorSignature); //    0: signature
    putU32(view, at + 4, 0); //                     4: disk of the zip64 end record
    putU64(view, at + 8, zip64EndOffset); //        8: offset of the zip64 end record
    putU32(view, at + 16, 1); //                   16: number of disks
    at += kZip64LocatorSize;
  }
  const count = manyEntries ? kClassicMaxEntries : entries.length;
  putU32(view, at, kEndSignature); //               0: signature
  putU16(view, at + 4, 0); //                       4: number of this disk
  putU16(view, at + 6, 0); //                       6: disk where the directory starts
  putU16(view, at + 8, count); //                   8: entries on this disk
  putU16(view, at + 10, count); //                 10: entries in all
  putU32(view, at + 12, largeSize ? kClassicMaxBytes : directorySize); // 12: directory size
  putU32(view, at + 16, farOffset ? kClassicMaxBytes : directoryOffset); // 16: its offset
  putU16(view, at + 20, 0); //                     20: comment length
  return buffer;
}

// options.onProgress(done, total): the bytes of the files read so far for their CRCs, and
// all of them; called before the first read and after each chunk.
// options.date: the entries' time (default: now), written in local time.
// options.zip64From ({bytes, entries}): for tests, the values from which a field takes the
// ZIP64 form (default 0xFFFFFFFF and 0xFFFF, the classic fields' own limits).
/**
 * @param {ZipFile[]} files
 * @param {ZipOptions} [options]
 * @returns {Promise<Blob>}
 */
export async function makeZip(files, options = {}) {
  checkFiles(files);
  const stamp = dosDateTime(options.date ?? new Date());
  const limits = {bytes: kClassicMaxBytes, entries: kClassicMaxEntries, ...options.zip64From};
  const onProgress = options.onProgress ?? (() => {});
  /** @type {Names} */
  const names = {taken: new Set(), next: new Map()};
  const entries = files.map((file) => {
    const nameBytes = encoder.encode(uniqueName(plainFileName(file.name), names));
    if (nameBytes.length > kMaxNameBytes) {
      throw new RangeError(`a zip name is at most ${kMaxNameBytes} bytes of UTF-8`);
    }
    /** @type {ZipEntry} */
    const entry = {blob: file.blob, nameBytes, size: file.blob.size, crc: 0, offset: 0,
                   zip64Offset: false, zip64Sizes: false};
    return entry;
  });

  const total = entries.reduce((sum, entry) => sum + entry.size, 0);
  let done = 0;
  onProgress(done, total);
  for (const entry of entries) {
    entry.crc = await crcOfBlob(entry.blob, (length) => onProgress((done += length), total));
  }

  /** @type {(ArrayBuffer | Blob)[]} */
  const parts = [];
  let offset = 0;
  for (const entry of entries) {
    entry.offset = offset;
    entry.zip64Offset = offset >= limits.bytes;
    entry.zip64Sizes = entry.size >= limits.bytes;
    const header = localHeader(entry, stamp);
    parts.push(header, entry.blob);
    offset += header.byteLength + entry.size;
  }
  parts.push(centralDirectory(entries, stamp, offset, limits));
  return new Blob(parts, {type: 'application/zip'});
}
