// The page's worker: repairs one mission after another with the core (web_entry.cpp), so that
// the page stays responsive while a large mission works.
//
// In:  {kind: 'mission', id, name, size, codePage}: a mission the page holds as a File;
//      {kind: 'piece', id, buffer, length, failed}: the page's answer to a read (below);
//      {kind: 'spare', buffer}: a piece lent to the page (below), given back;
//      {kind: 'clear'}: the missions waiting are let go.
// Out: {kind: 'ready', largest} once (the largest mission it takes, in bytes); for each
//      mission, {kind: 'read', id, buffer} while the core reads it; on "OK!", {kind: 'picture',
//      id, buffer, size} (below); then {kind: 'result', id, line, codePage, holdingPages,
//      repaired, picture}: the result line as the console shows it, the code page the NAME
//      chunk was written in, when the name lost characters to '?' there the pages that hold it
//      whole (else undefined), and on "OK!" the two files as {name, blob}, the picture's blob
//      null when the page makes it; or {kind: 'result', id, refused}.
//
// The mission is read by the page, not here: in WebKit, a worker started from a blob: address
// of a file:// page may not read the page's Files (NotReadableError), while the page may. The
// worker lends the page kReadBuffers buffers of kReadPieceSize; the page fills each from the
// File's byte stream and gives it back (both ways transferred, not copied). The core waits in
// its reads for the next piece (Asyncify, web_entry.cpp) while the page already fills the
// others. A read the page fails is the core's "Stream read error", as in the program.
//
// The outputs are written into pieces of kPieceSize that the worker keeps from one mission to
// the next, so that writing touches memory already mapped. An output is given to the page as
// one Blob made of its pieces; one longer than kPiecesHeld pieces (64 MiB) hands its oldest
// pieces to the browser kPiecesPerBlob at a time as a Blob, so that the worker's memory stays
// bounded whatever the mission: its WebAssembly heap (a few MiB), the read buffers and at
// most kPiecesHeld pieces of the repaired copy besides its first, and one of the picture.
//
// Making a Blob copies its bytes, and that copy is most of the time a typical mission takes.
// The picture, always one piece, is lent to the page, which makes its Blob while the worker
// makes the copy's, side by side, and gives the piece back ('spare').
'use strict';

// The largest mission the page takes, as the page states it (it tells the page when ready). The worker's memory does not grow
// with the mission, but the browser keeps the repaired copy, about as large, as a Blob until
// the page is closed.
const kLargestMission = 512 * 1024 * 1024;
const kReadPieceSize = 1024 * 1024;
const kReadBuffers = 4;
const kPieceSize = 4 * 1024 * 1024;
const kPiecesHeld = 16;
// Each Blob the worker makes costs a few milliseconds besides copying: a 511 MiB repaired copy
// handed over one piece at a time spent seconds there.
const kPiecesPerBlob = 8;
// The pieces kept ready between missions: enough for a typical mission at once, all of
// them for a while after a large one.
const kPiecesKeptIdle = 2;
const kIdleTrimDelay = 60000;
// A mission of kLargeMission or more, whose repaired copy (about as large) is handed over while
// it is written (from kPiecesHeld + 2 pieces on, as handOverOldPieces goes), reads further
// ahead, so that the page goes on reading while the worker makes a Blob (with kReadBuffers,
// the core of a 511 MiB mission waited seconds for the page), and holds fewer pieces (at least
// kPiecesPerBlob), which more than pays for the buffers.
const kLargeMission = (kPiecesHeld + 2) * kPieceSize;
const kLargeReadBuffers = 16;
const kLargePiecesHeld = 8;

const failureLead = 'FAIL:';
const readFailure = 'Stream read error';

// Pieces of kPieceSize, written once through, so that the system has mapped their memory.
const sparePieces = [];

function touchedPiece() {
  const piece = new Uint8Array(kPieceSize);
  for (let at = 0; at < kPieceSize; at += 4096) piece[at] = 1;
  return piece;
}

function takePiece() {
  return sparePieces.pop() || new Uint8Array(kPieceSize);
}

let trimTimer = 0;

function trimSparePiecesLater() {
  clearTimeout(trimTimer);
  trimTimer = setTimeout(() => {
    sparePieces.length = Math.min(sparePieces.length, kPiecesKeptIdle);
  }, kIdleTrimDelay);
}

// One output of the core, written and read back at positions, in pieces: pieces[0] is held to
// the end (the repaired copy's size field is written last); pieces from 1 to handedUpTo - 1 are
// in handedBlobs, the others held. The core writes its outputs from the start to the end, then
// the size field, and reads back only the repaired copy's last 1.3 MiB (the picture): a read or
// a write in what was handed over fails, as a stream's does.
class Output {
  constructor(type, piecesHeld = kPiecesHeld) {
    this.type = type;
    this.piecesHeld = piecesHeld;
    this.pieces = [];
    this.handedBlobs = [];
    this.handedUpTo = 1;
    this.size = 0;
  }

  handedOver(index) {
    return index >= 1 && index < this.handedUpTo;
  }

  // Writes bytes at position; answers how many were written (0 or all of them).
  write(bytes, position) {
    const end = position + bytes.length;
    if (this.handedOver(Math.floor(Math.min(position, this.size) / kPieceSize))) return 0;
    // A write past the end leaves zeros between, as a file does.
    for (let at = this.size; at < position;) {
      const n = Math.min(position - at, kPieceSize - (at % kPieceSize));
      this.pieceAt(at).fill(0, at % kPieceSize, at % kPieceSize + n);
      at += n;
    }
    for (let moved = 0; moved < bytes.length;) {
      const at = position + moved;
      const n = Math.min(bytes.length - moved, kPieceSize - (at % kPieceSize));
      this.pieceAt(at).set(bytes.subarray(moved, moved + n), at % kPieceSize);
      moved += n;
    }
    this.size = Math.max(this.size, end);
    this.handOverOldPieces();
    return bytes.length;
  }

  // Reads into `into` from position; answers how many bytes were read.
  read(into, position) {
    const end = Math.min(this.size, position + into.length);
    let moved = 0;
    while (position + moved < end) {
      const at = position + moved;
      const index = Math.floor(at / kPieceSize);
      if (this.handedOver(index)) break;
      const n = Math.min(end - at, kPieceSize - (at % kPieceSize));
      into.set(this.pieces[index].subarray(at % kPieceSize, at % kPieceSize + n), moved);
      moved += n;
    }
    return moved;
  }

  pieceAt(at) {
    const index = Math.floor(at / kPieceSize);
    if (!this.pieces[index]) this.pieces[index] = takePiece();
    return this.pieces[index];
  }

  handOverOldPieces() {
    const written = Math.floor(this.size / kPieceSize);
    while (written - this.handedUpTo > this.piecesHeld) {
      const from = this.handedUpTo;
      const to = from + kPiecesPerBlob;
      this.handedBlobs.push(new Blob(this.pieces.slice(from, to)));
      for (let index = from; index < to; ++index) {
        sparePieces.push(this.pieces[index]);
        this.pieces[index] = null;
      }
      this.handedUpTo = to;
    }
  }

  // Whether the output is all in its first piece.
  inOnePiece() {
    return this.size > 0 && this.size <= kPieceSize && this.handedBlobs.length === 0;
  }

  // The first piece's buffer and the output's size, for an output inOnePiece(); the piece is
  // the taker's until it gives it back.
  lendPiece() {
    const lent = {buffer: this.pieces[0].buffer, size: this.size};
    this.pieces = [];
    this.discard();
    return lent;
  }

  // The output's bytes as one Blob; its pieces go back to be used again.
  takeBlob() {
    const parts = [];
    if (this.size > 0) parts.push(this.pieces[0].subarray(0, Math.min(kPieceSize, this.size)));
    parts.push(...this.handedBlobs);
    for (let index = this.handedUpTo; index * kPieceSize < this.size; ++index) {
      parts.push(this.pieces[index].subarray(0, Math.min(kPieceSize, this.size - index * kPieceSize)));
    }
    const blob = new Blob(parts, {type: this.type});
    this.discard();
    return blob;
  }

  discard() {
    for (const piece of this.pieces) {
      if (piece) sparePieces.push(piece);
    }
    this.pieces = [];
    this.handedBlobs = [];
    this.handedUpTo = 1;
    this.size = 0;
  }
}

// The buffers lent to the page for reading the mission, and the mission's reading: the pieces
// the page has answered, in order, and the one the core reads from.
const readBuffers = [];
const mission = {id: 0, size: 0, asked: 0, lent: 0, arrived: [], held: null, at: 0,
                 failed: false, wake: null, buffers: kReadBuffers};

function startReading(id, size, buffers) {
  Object.assign(mission, {id, size, asked: 0, lent: 0, arrived: [], held: null, at: 0,
                          failed: false, wake: null, buffers});
  while (readBuffers.length < buffers) readBuffers.push(new ArrayBuffer(kReadPieceSize));
  askForPieces();
}

function stopReading() {
  const {held, arrived} = mission;
  Object.assign(mission, {id: 0, size: 0, asked: 0, lent: 0, arrived: [], held: null,
                          failed: false, wake: null, buffers: kReadBuffers});
  if (held) keepReadBuffer(held.buffer);
  for (const piece of arrived) keepReadBuffer(piece.buffer);
}

// A buffer back from the page or from the core: kept for reading, unless the mission (or,
// between missions, the next) has enough without it.
function keepReadBuffer(buffer) {
  if (readBuffers.length < mission.buffers) readBuffers.push(buffer);
}

function failReading() {
  mission.failed = true;
  wakeReader();
}

function wakeReader() {
  const wake = mission.wake;
  mission.wake = null;
  if (wake) wake();
}

// Lends the page every free buffer, as long as the mission has bytes not yet asked for.
function askForPieces() {
  while (mission.id !== 0 && !mission.failed && mission.asked < mission.size &&
         readBuffers.length > 0) {
    const buffer = readBuffers.pop();
    try {
      postMessage({kind: 'read', id: mission.id, buffer}, [buffer]);
    } catch (error) {
      if (buffer.byteLength > 0) readBuffers.push(buffer);
      failReading();
      return;
    }
    mission.asked += kReadPieceSize;
    ++mission.lent;
  }
}

function takePieceAnswer({id, buffer, length, failed}) {
  if (id !== mission.id) {
    // An answer for a mission already ended: its buffer serves the next.
    keepReadBuffer(buffer);
    askForPieces();
    return;
  }
  --mission.lent;
  if (failed || length === 0) {
    keepReadBuffer(buffer);
    failReading();
    return;
  }
  mission.arrived.push(new Uint8Array(buffer, 0, length));
  wakeReader();
}

// The piece the core reads from is used up: its buffer goes back to the page for more.
function releaseHeldPiece() {
  keepReadBuffer(mission.held.buffer);
  mission.held = null;
  mission.at = 0;
  askForPieces();
}

// What the core calls (web_entry.cpp): Module.missionfixStreams.
const streams = {
  // Copies into `into` (a view of the core's memory) from the piece held; answers the count,
  // 0 when no piece is held.
  readMission(into) {
    const held = mission.held;
    if (!held) return 0;
    const n = Math.min(into.length, held.length - mission.at);
    into.set(held.subarray(mission.at, mission.at + n));
    mission.at += n;
    if (mission.at === held.length) releaseHeldPiece();
    return n;
  },
  skipMission(count) {
    const held = mission.held;
    if (!held) return 0;
    const n = Math.min(count, held.length - mission.at);
    mission.at += n;
    if (mission.at === held.length) releaseHeldPiece();
    return n;
  },
  // Waits until a piece is held: true, or false when the page failed the read. Never rejects:
  // the core would wait for ever.
  async nextMissionPiece() {
    while (!mission.held) {
      if (mission.failed) return false;
      if (mission.arrived.length > 0) {
        mission.held = mission.arrived.shift();
        mission.at = 0;
      } else if (mission.lent === 0 && mission.asked >= mission.size) {
        // Everything asked for has arrived and been read: the core reads past the end.
        return false;
      } else {
        await new Promise((resolve) => (mission.wake = resolve));
      }
    }
    return true;
  },
  outputs: [],
  writeOutput(which, bytes, position) {
    try {
      return streams.outputs[which].write(bytes, position);
    } catch (error) {
      // Memory the browser refuses: the program's write error.
      return 0;
    }
  },
  readOutput(which, into, position) {
    return streams.outputs[which].read(into, position);
  },
};

function wasmBinary() {
  const text = atob(missionfixWasm);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

let core = null;
let coreAborted = null;
let tableInCore = 0;
const tables = new Map();

async function startCore() {
  let abort = null;
  coreAborted = new Promise((resolve, reject) => (abort = reject));
  coreAborted.catch(() => {});
  core = await createMissionfix({
    wasmBinary: wasmBinary(),
    missionfixStreams: streams,
    onAbort: (what) => abort(new Error(String(what))),
  });
  tableInCore = 0;
}

async function useCodePage(codePage) {
  if (tableInCore === codePage) return;
  // Unpacked once each, the first time a mission needs it (code_pages.js).
  if (!tables.has(codePage)) tables.set(codePage, await missionfixCodePageTable(codePage));
  const at = core.ccall('missionfix_web_code_page_table', 'number', [], []);
  new Uint16Array(core.HEAPU8.buffer, at, 0x10000).set(tables.get(codePage));
  tableInCore = codePage;
}

// Whether the code page in the core holds every character of the mission's name as the NAME
// chunk keeps it.
function nameKept(name) {
  return core.ccall('missionfix_web_name_kept', 'number', ['string'], [name]) === 1;
}

// The offered code pages that hold every character of the mission's name, for a name that lost
// some to '?' in the page chosen. The core is left with the page chosen, in which the outputs
// are named.
async function pagesHolding(name, chosen) {
  const holding = [];
  for (const {codePage} of missionfixCodePages) {
    await useCodePage(codePage);
    if (nameKept(name)) holding.push(codePage);
  }
  await useCodePage(chosen);
  return holding;
}

const kRepaired = 0;
const kPicture = 1;

async function repair({id, name, size, codePage}) {
  if (size > kLargestMission) {
    return {kind: 'result', id, refused: {size, largest: kLargestMission}};
  }
  await useCodePage(codePage);
  const large = size >= kLargeMission;
  streams.outputs[kRepaired] =
    new Output('application/octet-stream', large ? kLargePiecesHeld : kPiecesHeld);
  streams.outputs[kPicture] = new Output('image/bmp');
  startReading(id, size, large ? kLargeReadBuffers : kReadBuffers);
  let line;
  try {
    line = await Promise.race([
      core.ccall('missionfix_web_run', 'string', ['string', 'number'], [name, size],
                 {async: true}),
      coreAborted]);
  } finally {
    stopReading();
  }
  const result = {kind: 'result', id, line, codePage, repaired: null, picture: null};
  if (line === 'OK!' && !nameKept(name)) result.holdingPages = await pagesHolding(name, codePage);
  if (line === 'OK!') {
    result.picture = {
      name: core.ccall('missionfix_web_picture_name', 'string', ['string'], [name]),
      blob: lendPictureToPage(id),
    };
    result.repaired = {
      name: core.ccall('missionfix_web_repaired_name', 'string', ['string'], [name]),
      blob: streams.outputs[kRepaired].takeBlob(),
    };
  } else {
    // What the program would leave behind after a failure is not offered (see the README).
    streams.outputs.forEach((output) => output.discard());
  }
  return result;
}

// The picture's Blob, or null when its piece went to the page, which makes the Blob itself.
function lendPictureToPage(id) {
  const picture = streams.outputs[kPicture];
  if (!picture.inOnePiece()) return picture.takeBlob();
  const {buffer, size} = picture.lendPiece();
  postMessage({kind: 'picture', id, buffer, size}, [buffer]);
  return null;
}

function messageOf(error) {
  return String(error && error.message ? error.message : error);
}

function send(result) {
  try {
    postMessage(result);
  } catch (error) {
    postMessage({kind: 'result', id: result.id, line: failureLead + messageOf(error)});
  }
}

const queue = [];
let working = false;
let coreStarted = startCore();

// One mission after another; a failure of any kind is that mission's FAIL: line, and the next
// runs on a core started anew.
async function work() {
  if (working) return;
  working = true;
  try {
    while (queue.length > 0) {
      const job = queue.shift();
      let result;
      try {
        await coreStarted;
        result = await repair(job);
      } catch (error) {
        streams.outputs.forEach((output) => output.discard());
        result = {kind: 'result', id: job.id, line: failureLead + messageOf(error)};
        coreStarted = startCore();
      }
      send(result);
    }
  } finally {
    working = false;
    trimSparePiecesLater();
  }
}

onmessage = (event) => {
  const message = event.data;
  if (message.kind === 'mission') {
    queue.push(message);
    work().catch(() => {});
  } else if (message.kind === 'piece') {
    takePieceAnswer(message);
  } else if (message.kind === 'spare') {
    sparePieces.push(new Uint8Array(message.buffer));
  } else if (message.kind === 'clear') {
    // The page has let its missions go: those waiting are not run. The one running ends on its
    // own, its reads failed by the page.
    queue.length = 0;
  }
};

for (let i = 0; i < kPiecesKeptIdle; ++i) sparePieces.push(touchedPiece());

coreStarted.then(
  () => postMessage({kind: 'ready', largest: kLargestMission}),
  (error) => postMessage({kind: 'failed', message: messageOf(error)}));
