// The page's worker: repairs one mission after another with the core (web_entry.cpp), so that
// the page stays responsive while a large mission works.
//
// In:  {kind: 'mission', id, file, codePage}
// Out: {kind: 'ready'} once, then for each mission {kind: 'progress', id, done, total} while
//      it reads the mission, and {kind: 'result', id, line, repaired, picture}: the result line
//      as the console shows it, and on "OK!" the two files as {name, blob}.
//
// The mission is read from the browser's File through WORKERFS, in the pieces the core asks
// for; the two outputs are written beside it in memory (MEMFS), taken as Blobs and removed.
'use strict';

// The largest mission the page takes: its repaired copy, about as large, is held in memory
// twice at the end (in the file system and as the Blob the page offers).
const kLargestMission = 512 * 1024 * 1024;
const kMissionFolder = '/missions';
const kInputFolder = '/input';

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
  // Progress: how far the core has read the mission.
  const streamOps = FS.filesystems.WORKERFS.stream_ops;
  if (!streamOps.missionfixRead) {
    streamOps.missionfixRead = streamOps.read;
    streamOps.read = function (stream, buffer, offset, length, position) {
      const moved = streamOps.missionfixRead.call(this, stream, buffer, offset, length, position);
      if (progress) progress(position + moved, stream.node.size);
      return moved;
    };
  }
}

let progress = null;

function useCodePage(codePage) {
  if (tableInCore === codePage) return;
  if (!tables.has(codePage)) tables.set(codePage, missionfixCodePageTable(codePage));
  const at = core.ccall('missionfix_web_code_page_table', 'number', [], []);
  new Uint16Array(core.HEAPU8.buffer, at, 0x10000).set(tables.get(codePage));
  tableInCore = codePage;
}

// The file at the path as a Blob, and the file removed; nothing when there is none.
function takeFile(path, type) {
  const FS = core.FS;
  if (!FS.analyzePath(path).exists) return null;
  const node = FS.lookupPath(path).node;
  const bytes = node.contents ? node.contents.subarray(0, node.usedBytes) : new Uint8Array(0);
  const blob = new Blob([bytes], {type});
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
