// @ts-check
// The page's worker: repairs the missions the page asks it to, one call at a time, with the core
// (web_entry.cpp), so that the page stays responsive while a large mission works. It is the
// bridge between the page and the core's streams (page_streams.h), which decide what is read
// and what is handed over: here, buffers are moved and the outputs' bytes kept.
//
// Its calls (calls.js), made by the page:
//   start({core, folder, sink, emptied, codePage}) once, with the core's WebAssembly compiled by
//     the page and the code page chosen there, answered when the core is ready: {largest, sink},
//     the largest mission it takes in bytes and the sink its outputs go to;
//   repair({run, name, size, codePage, folder}): {line, codePage, holdingPages, outputs} once the
//     mission is repaired or has failed: the result line as the console shows it, the code page
//     the NAME chunk was written in, when the name lost characters to '?' there the pages that
//     hold it whole, and on "OK!" the two files as [{name, blob}]; or {refused: {size, largest}}
//     for a mission too large. With a folder (a handle the page may write into), the two files
//     are written into it under their names, as the program writes them beside the mission;
//   names({names, codePage}): the program's names of the two outputs of each file name, as
//     [[repaired copy, picture]];
//   forget({runs}): the page's own files of those runs are removed.
// And the one call it makes of the page, while the core reads a mission:
//   read({run, offset, length, buffer}): {buffer, length}, the buffer (moved both ways, not
//     copied) filled with the mission's bytes from offset, fewer only at the file's end.
//
// The mission is read by the page, not here: in WebKit, a worker started from a blob: address
// of a file:// page may not read the page's Files (NotReadableError), while the page may. Every
// read names its run, the page's number for one repair of one mission, and is answered through
// its own call: an answer of an earlier run can only ever reach that run's call.
//
// The outputs go to a sink, in pieces as the core's streams hand them over: a Blob of those
// pieces; or, where the browser gives a worker the origin's private file system (OPFS) with its
// synchronous access, a file of the page's own there, which the browser keeps on disk instead of
// in memory; or, for a mission of a folder the page may write into, its file there. The page
// ends this worker and starts another at Clear and after any failure beyond the core's own:
// nothing is cleaned up here.
'use strict';

/** @typedef {{buffer: ArrayBuffer, length: number}} MissionPiece */

/** @typedef {{write(position: number, views: Uint8Array[]): boolean | Promise<boolean>,
 *             finish(): Promise<Blob>, discard(): void}} OutputSink */

// The outputs as a Blob of the pieces handed over, laid out by where they go: the first piece
// comes last.
class BlobSink {
  /** @param {string} type */
  constructor(type) {
    this.type = type;
    /** @type {{position: number, blob: Blob}[]} */
    this.parts = [];
  }

  /**
   * @param {number} position
   * @param {Uint8Array[]} views
   */
  write(position, views) {
    // Making the Blob copies the bytes, which are the core's only during the call.
    this.parts.push({position, blob: new Blob(/** @type {BlobPart[]} */ (views), {type: this.type})});
    return true;
  }

  async finish() {
    // An output held whole until closed came in one part, the output itself: a Blob of it would
    // cost as much again as a Blob of its bytes.
    if (this.parts.length === 1) return this.parts[0].blob;
    this.parts.sort((a, b) => a.position - b.position);
    return new Blob(this.parts.map((part) => part.blob), {type: this.type});
  }

  discard() {
    this.parts = [];
  }
}

// An output as a file of the page's own in the origin's private file system, written in place
// through a synchronous access handle.
class PrivateFileSink {
  /**
   * @param {FileSystemDirectoryHandle} folder
   * @param {string} name
   */
  static async open(folder, name) {
    const handle = await folder.getFileHandle(name, {create: true});
    // @ts-ignore: TypeScript's DOM types lack the worker's synchronous access.
    const access = await handle.createSyncAccessHandle();
    access.truncate(0);
    return new PrivateFileSink(folder, name, handle, access);
  }

  /**
   * @param {FileSystemDirectoryHandle} folder
   * @param {string} name
   * @param {FileSystemFileHandle} handle
   * @param {any} access
   */
  constructor(folder, name, handle, access) {
    this.folder = folder;
    this.name = name;
    this.handle = handle;
    this.access = access;
  }

  /**
   * @param {number} position
   * @param {Uint8Array[]} views
   */
  write(position, views) {
    let at = position;
    for (const view of views) {
      for (let done = 0; done < view.length;) {
        const written = this.access.write(view.subarray(done), {at: at + done});
        if (!(written > 0)) return false;
        done += written;
      }
      at += view.length;
    }
    return true;
  }

  async finish() {
    // Closing writes what the handle still holds.
    this.access.close();
    return this.handle.getFile();
  }

  discard() {
    try {
      this.access.close();
    } catch (error) {
      // Closed already.
    }
    this.folder.removeEntry(this.name).catch(() => {});
  }
}

// An output written into a file of a folder the user gave, through the browser's writable stream
// of it, which replaces the file only when it is closed: a mission that fails leaves what was
// there as it was (a file made for it is removed), and no other program sees half a file.
class FolderFileSink {
  /**
   * The file opened for writing, made where it is not there yet.
   * @param {FileSystemDirectoryHandle} folder
   * @param {string} name
   */
  static async open(folder, name) {
    // A name the folder could take as a path: refused, whatever the browser would make of it.
    if (/[/\\]/.test(name) || name === '.' || name === '..') throw new TypeError('a name with a path in it');
    let made = false;
    let handle;
    try {
      handle = await folder.getFileHandle(name);
    } catch (error) {
      if (/** @type {Error} */ (error).name !== 'NotFoundError') throw error;
      handle = await folder.getFileHandle(name, {create: true});
      made = true;
    }
    try {
      return new FolderFileSink(folder, name, handle, await handle.createWritable(), made);
    } catch (error) {
      if (made) folder.removeEntry(name).catch(() => {});
      throw error;
    }
  }

  /**
   * @param {FileSystemDirectoryHandle} folder
   * @param {string} name
   * @param {FileSystemFileHandle} handle
   * @param {FileSystemWritableFileStream} writable
   * @param {boolean} made
   */
  constructor(folder, name, handle, writable, made) {
    this.folder = folder;
    this.name = name;
    this.handle = handle;
    this.writable = writable;
    this.made = made;
  }

  /**
   * @param {number} position
   * @param {Uint8Array[]} views
   */
  async write(position, views) {
    let at = position;
    for (const view of views) {
      // The core waits until the bytes are taken: its memory stays as it is meanwhile.
      await this.writable.write({type: 'write', position: at, data: /** @type {BufferSource} */ (view)});
      at += view.length;
    }
    return true;
  }

  async finish() {
    await this.writable.close();
    return this.handle.getFile();
  }

  discard() {
    this.writable.abort().catch(() => {});
    if (this.made) this.folder.removeEntry(this.name).catch(() => {});
  }
}

// Why a file of a folder could not be made, in the words the Windows program gives for the
// system's error when it cannot create a file (the system's texts, the full stop dropped as the
// program drops it), by the browser's error.
/** @type {Record<string, string>} */
const kCreateFailures = {
  NotAllowedError: 'Access is denied',
  // A folder of the file's name.
  TypeMismatchError: 'Access is denied',
  NoModificationAllowedError:
    'The process cannot access the file because it is being used by another process',
  NotFoundError: 'The system cannot find the path specified',
  QuotaExceededError: 'There is not enough space on the disk',
  // A name the browser's file system refuses.
  TypeError: 'The filename, directory name, or volume label syntax is incorrect',
  InvalidModificationError: 'The filename, directory name, or volume label syntax is incorrect',
};

/** @param {unknown} error */
function creationFailure(error) {
  const name = error instanceof Error ? error.name : '';
  return kCreateFailures[name] ?? missionfixMessageOf(error);
}

// The page's own folder of the private file system, or null where the outputs are Blobs.
/** @type {FileSystemDirectoryHandle | null} */
let privateFolder = null;

// The run's two sinks, each a promise: a file opens while the mission is read.
/**
 * @param {number} run
 * @returns {Promise<OutputSink>[]}
 */
function openSinks(run) {
  if (!privateFolder) {
    return [new BlobSink('application/octet-stream'), new BlobSink('image/bmp')].map((sink) =>
      Promise.resolve(sink));
  }
  const folder = privateFolder;
  return privateNames(run).map((name) => PrivateFileSink.open(folder, name));
}

/** @param {Promise<OutputSink>[]} sinks */
function discardSinks(sinks) {
  for (const sink of sinks) sink.then((opened) => opened.discard(), () => {});
}

/** @param {number} run */
function privateNames(run) {
  return [`${run}._copy`, `${run}.bmp`];
}

// The page's folder, made anew, and the folders of pages no longer open removed: each page
// holds a lock of its folder's name while it is open (page.js). Answers null where the browser
// gives this worker no private file system, or no synchronous access to it.
/**
 * @param {string} name
 * @param {boolean} emptied
 */
async function openPrivateFolder(name, emptied) {
  // @ts-ignore: the worker's synchronous access is missing from TypeScript's DOM types.
  if (typeof FileSystemSyncAccessHandle === 'undefined' || !navigator.storage ||
      !navigator.storage.getDirectory) {
    return null;
  }
  let root;
  try {
    root = await (await navigator.storage.getDirectory()).getDirectoryHandle('missionfix-pages',
                                                                             {create: true});
  } catch (error) {
    // Chromium refuses it to a page opened from the disk (SecurityError).
    return null;
  }
  await removeFoldersOfClosedPages(root, name);
  if (emptied) await removeWhenFree(root, name);
  return root.getDirectoryHandle(name, {create: true});
}

/**
 * @param {FileSystemDirectoryHandle} root
 * @param {string} own
 */
async function removeFoldersOfClosedPages(root, own) {
  if (!navigator.locks) return;
  // @ts-ignore: the folder handle is an async iterable of its entries' names.
  for await (const name of root.keys()) {
    if (name === own) continue;
    await navigator.locks.request(`missionfix-page-${name}`, {ifAvailable: true}, async (lock) => {
      if (lock) await removeWhenFree(root, name);
    });
  }
}

// Removes an entry of the folder, retrying for a while: the worker ended at Clear may still hold
// a file of it open.
/**
 * @param {FileSystemDirectoryHandle} folder
 * @param {string} name
 */
async function removeWhenFree(folder, name) {
  for (let attempt = 0; ; ++attempt) {
    try {
      await folder.removeEntry(name, {recursive: true});
      return;
    } catch (error) {
      if (/** @type {Error} */ (error).name === 'NotFoundError' || attempt >= 50) return;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

/** @type {any} the core's module */
let core = null;
/** @type {Promise<never>} */
let coreAborted;
let tableInCore = 0;
/** @type {Map<number, Uint16Array>} */
const tables = new Map();
/** @type {ArrayBuffer[]} the read buffers back from the page, for the next reads */
const readBuffers = [];

// The run whose mission the core reads, the pieces asked for it by slot, and its sinks.
/** @type {{run: number, slots: Promise<MissionPiece>[], sinks: Promise<OutputSink>[]} | null} */
let atWork = null;

// What the core calls (page_imports.cpp): Module.missionfixBridge.
const bridge = {
  /**
   * @param {number} slot
   * @param {number} offset
   * @param {number} length
   */
  askMissionPiece(slot, offset, length) {
    const work = /** @type {NonNullable<typeof atWork>} */ (atWork);
    const spare = readBuffers.findIndex((buffer) => buffer.byteLength >= length);
    const buffer = spare >= 0 ? readBuffers.splice(spare, 1)[0] : new ArrayBuffer(length);
    work.slots[slot] = page.call('read', [{run: work.run, offset, length, buffer}], [buffer]);
    // Taken when the core gets there; a failure is the core's read error then.
    work.slots[slot].catch(() => {});
  },
  /**
   * Copies the slot's piece into the core's memory at `at`; answers how many bytes came.
   * @param {number} slot
   * @param {number} at
   * @param {number} length
   */
  async takeMissionPiece(slot, at, length) {
    const work = /** @type {NonNullable<typeof atWork>} */ (atWork);
    const piece = await work.slots[slot];
    const came = Math.min(piece.length, length);
    core.HEAPU8.set(new Uint8Array(piece.buffer, 0, came), at);
    readBuffers.push(piece.buffer);
    return came;
  },
  /**
   * @param {number} output
   * @param {number} position
   * @param {Uint8Array[]} views
   */
  async writeOutput(output, position, views) {
    const sink = await /** @type {NonNullable<typeof atWork>} */ (atWork).sinks[output];
    return sink.write(position, views);
  },
};

// The core on the module the page compiled (compiled once for every worker, so that a new
// worker starts on code already made, and made faster by the browser as it ran in the others).
/** @param {WebAssembly.Module} module */
async function startCore(module) {
  /** @type {(error: Error) => void} */
  let abort = () => {};
  coreAborted = new Promise((resolve, reject) => (abort = reject));
  coreAborted.catch(() => {});
  core = await createMissionfix({
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module),
                                                    (error) => abort(error));
      return {};
    },
    missionfixBridge: bridge,
    onAbort: (/** @type {unknown} */ what) => abort(new Error(String(what))),
  });
}

/** @param {number} codePage */
async function useCodePage(codePage) {
  if (tableInCore === codePage) return;
  // Unpacked once each, the first time a mission needs it (code_pages.js).
  if (!tables.has(codePage)) tables.set(codePage, await missionfixCodePageTable(codePage));
  const at = core.ccall('missionfix_web_code_page_table', 'number', [], []);
  new Uint16Array(core.HEAPU8.buffer, at, 0x10000).set(/** @type {Uint16Array} */ (tables.get(codePage)));
  tableInCore = codePage;
}

// Whether the code page in the core holds every character of the mission's name as the NAME
// chunk keeps it.
/** @param {string} name */
function nameKept(name) {
  return core.ccall('missionfix_web_name_kept', 'number', ['string'], [name]) === 1;
}

// The offered code pages that hold every character of the mission's name, for a name that lost
// some to '?' in the page chosen. The core is left with the page chosen, in which the outputs
// are named.
/**
 * @param {string} name
 * @param {number} chosen
 */
async function pagesHolding(name, chosen) {
  const holding = [];
  for (const {codePage} of missionfixCodePages) {
    await useCodePage(codePage);
    if (nameKept(name)) holding.push(codePage);
  }
  await useCodePage(chosen);
  return holding;
}

let largest = 0;

// The program's names of the repaired copy and the picture of the mission `name`, in the code
// page in the core.
/** @param {string} name */
function outputNames(name) {
  return [core.ccall('missionfix_web_repaired_name', 'string', ['string'], [name]),
          core.ccall('missionfix_web_picture_name', 'string', ['string'], [name])];
}

const handlers = {
  /**
   * @param {{core: WebAssembly.Module, folder: string, sink: string, emptied: boolean,
   *          codePage: number}} options
   */
  async start({core: module, folder, sink, emptied, codePage}) {
    const [folderOpened] = await Promise.all([
      sink === 'blob' ? null : openPrivateFolder(folder, emptied), startCore(module)]);
    privateFolder = folderOpened;
    // The page's code page ready in the core, and its memory written through, before the first
    // mission needs them.
    await useCodePage(codePage);
    core.ccall('missionfix_web_warm_up', null, [], []);
    largest = core.ccall('missionfix_web_largest_mission', 'number', [], []);
    return {largest, sink: privateFolder ? 'private' : 'blob'};
  },

  /**
   * @param {{run: number, name: string, size: number, codePage: number,
   *          folder: FileSystemDirectoryHandle | null}} mission
   */
  async repair({run, name, size, codePage, folder}) {
    if (size > largest) return {refused: {size, largest}};
    await useCodePage(codePage);
    const names = outputNames(name);
    // Into a folder: both files tried first, so that one the program could not create fails the
    // run where the program's would (web_entry.cpp).
    const refused = ['', ''];
    const sinks = folder ? names.map((output, i) => FolderFileSink.open(folder, output).catch((error) => {
      refused[i] = creationFailure(error);
      return new BlobSink('application/octet-stream');
    })) : openSinks(run);
    if (folder) await Promise.all(sinks);
    atWork = {run, slots: [], sinks};
    // The name the NAME chunk is made of, composed (NFC): a browser on macOS gives a name as its
    // file system keeps it, decomposed (é as e and U+0301), whose marks no code page offered
    // holds. The outputs keep the file's name as given.
    const composed = name.normalize('NFC');
    /** @type {string} */
    let line;
    try {
      line = await Promise.race([
        core.ccall('missionfix_web_run', 'string',
                   ['string', 'string', 'number', 'number', 'string', 'string'],
                   [name, composed, size, privateFolder || folder ? 1 : 0, ...refused], {async: true}),
        coreAborted]);
    } catch (error) {
      discardSinks(sinks);
      throw error;
    } finally {
      atWork = null;
    }
    if (line !== 'OK!') {
      // What the program would leave behind after a failure is not offered (see the README).
      discardSinks(sinks);
      return {line, codePage};
    }
    const holdingPages = nameKept(composed) ? undefined : await pagesHolding(composed, codePage);
    const [repaired, picture] = await Promise.all(sinks.map(async (sink) => (await sink).finish()));
    return {
      line, codePage, holdingPages,
      outputs: [{name: names[0], blob: repaired}, {name: names[1], blob: picture}],
    };
  },

  /** @param {{names: string[], codePage: number}} asked */
  async names({names, codePage}) {
    await useCodePage(codePage);
    return names.map(outputNames);
  },

  /** @param {{runs: number[]}} forgotten */
  async forget({runs}) {
    const folder = privateFolder;
    if (!folder) return;
    await Promise.all(runs.flatMap(privateNames).map((name) => removeWhenFree(folder, name)));
  },
};

const page = missionfixCalls(self, handlers);
