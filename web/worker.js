// The page's worker: repairs one mission after another with the core (web_entry.cpp), so that
// the page stays responsive while a large mission works.
//
// In:  {kind: 'mission', id, file, codePage}
// Out: {kind: 'ready'} once, then for each mission {kind: 'progress', id, done, total} while
//      it reads the mission, and {kind: 'result', id, line, repaired, picture}: the result line
//      as the console shows it, and on "OK!" the two files as {name, blob}.
//
// The mission is read from the browser's File through WORKERFS, in blocks of kReadBlock from
// which the core's pieces are served. The two outputs are written beside it in memory (MEMFS),
// each held as pieces of kPieceSize of which the worker keeps at most kPiecesHeld; the others
// are handed to the browser as Blobs as the output grows, and the output is given to the page
// as one Blob made of its pieces. So the worker's memory is bounded whatever the mission: its
// WebAssembly heap (a few MiB), one read block and kPiecesHeld pieces of each output.
'use strict';

// The largest mission the page takes, as the page states it. The worker's memory does not grow
// with the mission, but the browser keeps the repaired copy, about as large, as a Blob until
// the page is closed.
const kLargestMission = 512 * 1024 * 1024;
const kMissionFolder = '/missions';
const kInputFolder = '/input';
// Each FileReaderSync call costs a few milliseconds whatever its size: a 64 MiB mission read
// in the core's pieces of 61440 bytes spent most of its time there.
const kReadBlock = 8 * 1024 * 1024;
// An output grown by MEMFS's own storage is copied whole each time it grows by an eighth; in
// pieces, nothing is copied but the bytes written. Handing a piece to the browser as a Blob of
// its own costs more than the one Blob made at the end (about 2 s more for 64 MiB, measured by
// make bench-web), so only an output beyond kPiecesHeld pieces (64 MiB) hands pieces over early.
const kPieceSize = 4 * 1024 * 1024;
const kPiecesHeld = 16;

// Reads the part of the File at position into buffer from the block held, reading the block
// first when position is outside it.
const readBlock = {file: null, start: 0, bytes: new Uint8Array(0)};
let reader = null;

function readMission(file, buffer, offset, length, position) {
  let moved = 0;
  while (moved < length && position < file.size) {
    if (readBlock.file !== file || position < readBlock.start ||
        position >= readBlock.start + readBlock.bytes.length) {
      reader = reader || new FileReaderSync();
      const end = Math.min(file.size, position + kReadBlock);
      readBlock.bytes = new Uint8Array(reader.readAsArrayBuffer(file.slice(position, end)));
      readBlock.file = file;
      readBlock.start = position;
      if (readBlock.bytes.length === 0) break;
    }
    const from = position - readBlock.start;
    const n = Math.min(length - moved, readBlock.bytes.length - from);
    buffer.set(readBlock.bytes.subarray(from, from + n), offset + moved);
    moved += n;
    position += n;
  }
  return moved;
}

function forgetReadBlock() {
  readBlock.file = null;
  readBlock.bytes = new Uint8Array(0);
}

// An output file's piece at index, held in memory: read back from its Blob when it was handed
// to the browser, made of zeros when never written. The piece held longest unused is handed
// to the browser when more than kPiecesHeld are held.
function heldPiece(node, index) {
  let piece = node.pieces[index];
  if (piece instanceof Blob) {
    reader = reader || new FileReaderSync();
    const bytes = new Uint8Array(kPieceSize);
    bytes.set(new Uint8Array(reader.readAsArrayBuffer(piece)));
    piece = bytes;
  } else if (!piece) {
    piece = new Uint8Array(kPieceSize);
  }
  node.pieces[index] = piece;
  node.held = node.held.filter((i) => i !== index);
  node.held.push(index);
  if (node.held.length > kPiecesHeld) {
    const oldest = node.held.shift();
    node.pieces[oldest] = new Blob([node.pieces[oldest]]);
  }
  return piece;
}

function outputPieces(node) {
  if (!node.pieces) {
    node.pieces = [];
    node.held = [];
  }
  return node.pieces;
}

function writeOutput(stream, buffer, offset, length, position) {
  const node = stream.node;
  outputPieces(node);
  let moved = 0;
  while (moved < length) {
    const at = position + moved;
    const index = Math.floor(at / kPieceSize);
    const from = at - index * kPieceSize;
    const n = Math.min(length - moved, kPieceSize - from);
    heldPiece(node, index).set(buffer.subarray(offset + moved, offset + moved + n), from);
    moved += n;
  }
  node.usedBytes = Math.max(node.usedBytes, position + length);
  node.timestamp = Date.now();
  return length;
}

function readOutput(stream, buffer, offset, length, position) {
  const node = stream.node;
  outputPieces(node);
  const end = Math.min(node.usedBytes, position + length);
  let moved = 0;
  while (position + moved < end) {
    const at = position + moved;
    const index = Math.floor(at / kPieceSize);
    const from = at - index * kPieceSize;
    const n = Math.min(end - at, kPieceSize - from);
    if (node.pieces[index]) {
      buffer.set(heldPiece(node, index).subarray(from, from + n), offset + moved);
    } else {
      buffer.fill(0, offset + moved, offset + moved + n);
    }
    moved += n;
  }
  return moved;
}

// A new size: the pieces beyond it dropped, the rest of the last one made zeros again.
function resizeOutput(node, size) {
  const pieces = outputPieces(node);
  const kept = Math.ceil(size / kPieceSize);
  pieces.length = Math.min(pieces.length, kept);
  node.held = node.held.filter((i) => i < kept);
  if (size % kPieceSize !== 0 && pieces[kept - 1]) {
    heldPiece(node, kept - 1).fill(0, size % kPieceSize);
  }
  node.usedBytes = size;
}

// The output's bytes as one Blob, made of its pieces without copying them together.
function outputBlob(node, type) {
  const pieces = outputPieces(node);
  const parts = [];
  for (let index = 0; index * kPieceSize < node.usedBytes; ++index) {
    const length = Math.min(kPieceSize, node.usedBytes - index * kPieceSize);
    const piece = pieces[index] || new Uint8Array(length);
    parts.push(piece instanceof Blob ? piece.slice(0, length) : piece.subarray(0, length));
  }
  node.pieces = [];
  node.held = [];
  return new Blob(parts, {type});
}

let core = null;
let tableInCore = 0;
const tables = new Map();

async function startCore() {
  core = await createMissionfix();
  const FS = core.FS;
  for (const folder of [kMissionFolder, kInputFolder]) {
    if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
  }
  FS.chdir(kMissionFolder);
  tableInCore = 0;
  // The mission read in blocks, with the progress: how far the core has read it.
  FS.filesystems.WORKERFS.stream_ops.read = (stream, buffer, offset, length, position) => {
    const moved = readMission(stream.node.contents, buffer, offset, length, position);
    if (progress) progress(position + moved, stream.node.size);
    return moved;
  };
  // The outputs in pieces: the file operations of MEMFS's files, which every file made from
  // now on takes, and the two storage calls that its other operations make.
  const MEMFS = FS.filesystems.MEMFS;
  const fileOps = MEMFS.ops_table.file.stream;
  fileOps.read = readOutput;
  fileOps.write = writeOutput;
  fileOps.mmap = () => {
    throw new FS.ErrnoError(19); // ENODEV: the core maps no file
  };
  MEMFS.resizeFileStorage = resizeOutput;
  MEMFS.expandFileStorage = () => {};
}

let progress = null;

function useCodePage(codePage) {
  if (tableInCore === codePage) return;
  const at = core.ccall('missionfix_web_code_page_table', 'number', [], []);
  new Uint16Array(core.HEAPU8.buffer, at, 0x10000).set(tables.get(codePage));
  tableInCore = codePage;
}

// The file at the path as a Blob, and the file removed; nothing when there is none.
function takeFile(path, type) {
  const FS = core.FS;
  if (!FS.analyzePath(path).exists) return null;
  const blob = outputBlob(FS.lookupPath(path).node, type);
  FS.unlink(path);
  return blob;
}

function removeIfThere(path) {
  const FS = core.FS;
  if (FS.analyzePath(path).exists) FS.unlink(path);
}

function repair(id, file, codePage) {
  if (file.size > kLargestMission) {
    return {kind: 'result', id, refused: {size: file.size, largest: kLargestMission}};
  }
  const FS = core.FS;
  useCodePage(codePage);
  const name = file.name;
  FS.mount(FS.filesystems.WORKERFS, {files: [file]}, kInputFolder);
  let line;
  let repairedName;
  let pictureName;
  let stopped = null;
  try {
    FS.symlink(kInputFolder + '/' + name, kMissionFolder + '/' + name);
    let last = 0;
    progress = (done, total) => {
      const now = performance.now();
      if (now - last >= 100 || done === total) {
        last = now;
        postMessage({kind: 'progress', id, done, total});
      }
    };
    line = core.ccall('missionfix_web_run', 'string', ['string'], [name]);
    repairedName = core.ccall('missionfix_web_repaired_name', 'string', ['string'], [name]);
    pictureName = core.ccall('missionfix_web_picture_name', 'string', ['string'], [name]);
  } catch (error) {
    // The core itself stopped (it never should): the page says so and starts a new one.
    stopped = String(error && error.message ? error.message : error);
    forgetReadBlock();
  } finally {
    progress = null;
  }
  if (stopped !== null) {
    core = null;
    return {kind: 'result', id, stopped};
  }
  const result = {kind: 'result', id, line, repaired: null, picture: null};
  if (line === 'OK!') {
    result.repaired = {name: repairedName, blob: takeFile(repairedName, 'application/octet-stream')};
    result.picture = {name: pictureName, blob: takeFile(pictureName, 'image/bmp')};
  } else {
    // What the program would leave behind after a failure is not offered (see the README).
    removeIfThere(repairedName);
    removeIfThere(pictureName);
  }
  FS.unlink(kMissionFolder + '/' + name);
  FS.unmount(kInputFolder);
  forgetReadBlock();
  return result;
}

const queue = [];
let working = false;

let coreStarted = startCore();

async function work() {
  if (working) return;
  working = true;
  while (queue.length > 0) {
    const {id, file, codePage} = queue.shift();
    await coreStarted;
    if (!core) {
      coreStarted = startCore();
      await coreStarted;
    }
    // Unpacked once each, before the work that uses it (code_pages.js).
    if (!tables.has(codePage)) tables.set(codePage, await missionfixCodePageTable(codePage));
    postMessage(repair(id, file, codePage));
  }
  working = false;
}

onmessage = (event) => {
  if (event.data.kind === 'mission') {
    queue.push(event.data);
    work();
  }
};

coreStarted.then(
  () => postMessage({kind: 'ready'}),
  (error) => postMessage({kind: 'failed', message: String(error)}));
