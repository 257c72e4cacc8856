// @ts-check
// The page's own store on disk where the browser gives the worker no private files with
// synchronous access but keeps Blobs in IndexedDB (Chromium from the disk): an output's pieces,
// each a Blob put into the database as the core hands it over, so that the browser holds them
// on disk instead of in memory, where it refuses Blobs past about 500 MiB of them
// (net::ERR_BLOB_OUT_OF_MEMORY). A piece read back from the database is a Blob of a file of the
// browser's, which costs no memory; an output is the Blob of its pieces read back.
//
// One database for every page of the origin, its pieces keyed [folder, run, output, position]
// by the page's folder name (the name private_folder.js locks while the page is open), and a
// store of the pages that put pieces, so that a new worker removes the pieces of pages no
// longer open, as private_folder.js removes their folders.
import {lockOfFolder} from './private_folder.js';

const kDatabase = 'missionfix-pages';
const kPieces = 'pieces';
const kPages = 'pages';

/**
 * @template T
 * @param {IDBRequest<T>} request
 * @returns {Promise<T>}
 */
function answer(request) {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

/** @param {IDBTransaction} transaction */
function committed(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve(undefined);
    transaction.onerror = transaction.onabort = () =>
      reject(transaction.error ?? new DOMException('the browser did not keep the piece', 'AbortError'));
  });
}

// The keys of one page, one run of it, or one output of a run: every key that begins so.
/** @param {(string | number)[]} prefix */
function keysOf(prefix) {
  // An array key sorts after every number and string: [..prefix, []] after each key below it.
  return IDBKeyRange.bound(prefix, [...prefix, []]);
}

export class StoredPieces {
  /**
   * The page's store, opened where the browser keeps Blobs in IndexedDB for this worker (it may
   * not: WebKit refuses a Blob there), with the pieces of pages no longer open removed and, when
   * `emptied`, the page's own but those of the runs `kept`; else null.
   * @param {string} folder
   * @param {boolean} emptied
   * @param {number[]} kept
   * @returns {Promise<StoredPieces | null>}
   */
  static async open(folder, emptied, kept) {
    if (typeof indexedDB === 'undefined') return null;
    let database;
    try {
      const opening = indexedDB.open(kDatabase, 1);
      opening.onupgradeneeded = () => {
        opening.result.createObjectStore(kPieces);
        opening.result.createObjectStore(kPages);
      };
      database = await answer(opening);
      const store = new StoredPieces(database, folder);
      // A Blob kept and read back whole: the browser's store takes Blobs.
      await store.put([0, 0, 0], new Blob([new Uint8Array([1])]));
      const [back] = await store.pieces([0]);
      if (!back || (await back.arrayBuffer()).byteLength !== 1) throw new Error('not kept');
      await store.removeClosedPages();
      if (emptied) await store.removeAllBut(kept);
      else await store.remove([0]);
      return store;
    } catch (error) {
      database?.close();
      return null;
    }
  }

  /**
   * @param {IDBDatabase} database
   * @param {string} folder
   */
  constructor(database, folder) {
    this.database = database;
    this.folder = folder;
  }

  /**
   * A piece put and its write committed.
   * @param {number[]} at  [run, output, position]
   * @param {Blob} piece
   */
  async put(at, piece) {
    const transaction = this.database.transaction([kPieces, kPages], 'readwrite');
    transaction.objectStore(kPages).put(true, this.folder);
    transaction.objectStore(kPieces).put(piece, [this.folder, ...at]);
    await committed(transaction);
  }

  /**
   * The pieces under a prefix of [run, output], in the order of their positions.
   * @param {number[]} prefix
   * @returns {Promise<Blob[]>}
   */
  async pieces(prefix) {
    const transaction = this.database.transaction(kPieces);
    return answer(transaction.objectStore(kPieces).getAll(keysOf([this.folder, ...prefix])));
  }

  /** @param {number[]} prefix  [run] or [run, output] */
  async remove(prefix) {
    const transaction = this.database.transaction(kPieces, 'readwrite');
    transaction.objectStore(kPieces).delete(keysOf([this.folder, ...prefix]));
    await committed(transaction);
  }

  /**
   * The page's own pieces removed, but those of the runs kept.
   * @param {number[]} kept
   */
  async removeAllBut(kept) {
    const transaction = this.database.transaction(kPieces, 'readwrite');
    const pieces = transaction.objectStore(kPieces);
    const runs = [...new Set(kept)].sort((a, b) => a - b);
    // The ranges between the runs kept.
    /** @type {unknown[]} */
    let from = [this.folder];
    for (const run of runs) {
      pieces.delete(IDBKeyRange.bound(from, [this.folder, run], false, true));
      from = [this.folder, run, []];
    }
    pieces.delete(IDBKeyRange.bound(from, [this.folder, []]));
    await committed(transaction);
  }

  // The pieces of pages whose lock no one holds, removed with their page's line.
  async removeClosedPages() {
    if (typeof navigator === 'undefined' || !navigator.locks) return;
    const pages = /** @type {string[]} */ (await answer(this.database.transaction(kPages).objectStore(kPages).getAllKeys()));
    for (const page of pages) {
      if (page === this.folder) continue;
      await navigator.locks.request(lockOfFolder(page), {ifAvailable: true}, async (lock) => {
        if (!lock) return;
        const transaction = this.database.transaction([kPieces, kPages], 'readwrite');
        transaction.objectStore(kPieces).delete(keysOf([page]));
        transaction.objectStore(kPages).delete(page);
        await committed(transaction);
      });
    }
  }
}
