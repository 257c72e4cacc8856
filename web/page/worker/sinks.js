// @ts-check
// Where a run's outputs go, in pieces as the core's streams hand them over (page_streams.h): a
// Blob of those pieces; or, where the browser gives a worker the origin's private file system
// (OPFS) with its synchronous access, a file of the page's own there, which the browser keeps on
// disk instead of in memory; or, for a mission of a folder the page may write into, its file
// there; or, where the browser keeps Blobs in IndexedDB but gives no private files (Chromium from
// the disk), pieces put there (stored_pieces.js), once the session's outputs in memory come near
// what the browser holds. A sink takes writes at positions, is finished once the core has closed
// its output (the file or Blob then answered is what the page offers, its write confirmed: its
// size is the size written), or discarded when the run fails.
import {messageOf} from '../calls.js';

/**
 * @typedef {object} OutputSink
 * @property {(position: number, views: Uint8Array[]) => boolean | Promise<boolean>} write
 * @property {() => Promise<Blob>} finish
 * @property {() => void} discard
 */

/** The end of the pieces written: the size the output's file must have. */
class Extent {
  constructor() {
    this.end = 0;
  }

  /**
   * @param {number} position
   * @param {Uint8Array[]} views
   */
  add(position, views) {
    this.end = Math.max(this.end, views.reduce((at, view) => at + view.length, position));
  }

  /**
   * A failure of the write where the browser kept another size than was written.
   * @param {number} size
   */
  confirm(size) {
    if (size !== this.end) {
      throw new DOMException(`the browser kept ${size} of ${this.end} bytes`, 'InvalidStateError');
    }
  }

  /**
   * The file as written, or a failure of the write where the browser's file is not.
   * @param {Blob} file
   */
  confirmed(file) {
    this.confirm(file.size);
    return file;
  }
}

// The outputs as a Blob of the pieces handed over, laid out by where they go: the first piece
// comes last.
export class BlobSink {
  /** @param {string} type */
  constructor(type) {
    this.type = type;
    /** @type {{position: number, blob: Blob}[]} */
    this.parts = [];
    this.extent = new Extent();
  }

  /**
   * @param {number} position
   * @param {Uint8Array[]} views
   */
  write(position, views) {
    this.extent.add(position, views);
    // Making the Blob copies the bytes, which are the core's only during the call.
    this.parts.push({position, blob: new Blob(/** @type {BlobPart[]} */ (views), {type: this.type})});
    return true;
  }

  async finish() {
    // An output held whole until closed came in one part, the output itself: a Blob of it would
    // cost as much again as a Blob of its bytes.
    if (this.parts.length === 1) return this.extent.confirmed(this.parts[0].blob);
    this.parts.sort((a, b) => a.position - b.position);
    return this.extent.confirmed(new Blob(this.parts.map((part) => part.blob), {type: this.type}));
  }

  discard() {
    this.parts = [];
  }
}

// The outputs' pieces put into the page's store on disk as they come, each write committed
// before the core goes on (so that the browser holds one piece in memory at a time); the output
// is the Blob of its pieces read back, which the browser reads from its files.
export class StoredSink {
  /**
   * @param {import('./stored_pieces.js').StoredPieces} store
   * @param {number} run
   * @param {number} output
   * @param {string} type
   */
  constructor(store, run, output, type) {
    this.store = store;
    this.at = [run, output];
    this.type = type;
    this.extent = new Extent();
  }

  /**
   * @param {number} position
   * @param {Uint8Array[]} views
   */
  async write(position, views) {
    this.extent.add(position, views);
    await this.store.put([...this.at, position], new Blob(/** @type {BlobPart[]} */ (views)));
    return true;
  }

  async finish() {
    const pieces = await this.store.pieces(this.at);
    return this.extent.confirmed(new Blob(pieces, {type: this.type}));
  }

  discard() {
    this.store.remove(this.at).catch(() => {});
  }
}

// An output as a file of the page's own in the origin's private file system, written in place
// through a synchronous access handle.
export class PrivateFileSink {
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
    this.extent = new Extent();
  }

  /**
   * @param {number} position
   * @param {Uint8Array[]} views
   */
  write(position, views) {
    this.extent.add(position, views);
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
    // Measured, then closed (which writes what the handle still holds): the file holds what was
    // written, or the write failed.
    const size = this.access.getSize();
    this.access.close();
    this.extent.confirm(size);
    return this.extent.confirmed(await this.handle.getFile());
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
export class FolderFileSink {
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
    this.extent = new Extent();
  }

  /**
   * @param {number} position
   * @param {Uint8Array[]} views
   */
  async write(position, views) {
    this.extent.add(position, views);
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
    return this.extent.confirmed(await this.handle.getFile());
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
export function creationFailure(error) {
  const name = error instanceof Error ? error.name : '';
  return kCreateFailures[name] ?? messageOf(error);
}

/**
 * Each sink finished in the order the program closes its outputs (the picture, then the
 * repaired copy last: its size field is written last); answers their files in the outputs'
 * order. A sink that fails to finish throws; the ones not yet finished are discarded then, and
 * what finished before stays, as the program's closed file stays.
 * @param {OutputSink[]} sinks  the repaired copy's, then the picture's
 * @returns {Promise<Blob[]>}
 */
export async function finishInOrder(sinks) {
  const [copy, picture] = sinks;
  let pictureFile;
  try {
    pictureFile = await picture.finish();
  } catch (error) {
    copy.discard();
    throw error;
  }
  return [await copy.finish(), pictureFile];
}
