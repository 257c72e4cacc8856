// @ts-check
// The page's worker: repairs the missions the page asks it to with the core (core.js), so that
// the page stays responsive while a large mission works. Its calls (calls.js), made by the page,
// each answered after the one before it has ended: no call enters the core while another is in
// it, whatever the page asks when.
//   start({core, folder, sink, emptied, kept, codePage}) first, with the core's WebAssembly
//     compiled by the page: {largest, sink, lines}, the largest mission the core takes in bytes,
//     where the outputs go ('private' files; 'stored': Blobs, or pieces in the page's store on
//     disk for a repair that asks it; or 'blob's) and the program's lines of a read error, a
//     write error and memory run out. The page's own files are emptied first (emptied) but those
//     of the runs kept. The core warms up in the code page given;
//   repair({run, name, size, codePage, folder, stored}): {line, kind, codePage, holdingPages, outputs},
//     the result line as the console shows it, its kind of failure ('' on OK!: failures.js and
//     web_entry.cpp name them), the code page the NAME chunk was written in, when the name lost
//     characters to '?' there the pages that hold it whole, and on "OK!" the two files as
//     [{name, blob}]; or {refused: {size, largest}} for a mission too large. With a folder (a
//     handle the page may write into), the two files are written into it under their names, as
//     the program writes them beside the mission;
//   names({names, codePage}): the program's names of the two outputs of each file name, in the
//     code page given, as [[repaired copy, picture]];
//   forget({runs}): the page's own files (or stored pieces) of those runs are removed.
// And the one call it makes of the page, while the core reads a mission:
//   read({run, offset, length, buffer}): {buffer, length}, the buffer (moved both ways, not
//     copied) filled with the mission's bytes from offset, fewer only at the file's end.
//
// The mission is read by the page, not here: in WebKit, a worker started from a blob: address
// of a file:// page may not read the page's Files (NotReadableError), while the page may. Every
// read names its run, the page's number for one repair of one mission, and is answered through
// its own call: an answer of an earlier run can only ever reach that run's call.
//
// A failure outside the core's own (failures.js) fails the call at work with its line; one that
// reaches no call (an exception nobody caught, a promise rejected with nobody waiting, a trap as
// the core resumes, a run the core lost without any error: core.js, lost()) is told to the page,
// which ends this worker and starts another. Nothing is cleaned up here: the page ends the worker
// at Clear too.
import {callsOver, failureOf, messageOf} from '../calls.js';
import {exposeForTests} from '../test_hook.js';
import {Core} from './core.js';
import {failureBeyondCore, isOutOfMemory, withFailure} from './failures.js';
import {openPrivateFolder, privateNames, removeWhenFree} from './private_folder.js';
import {BlobSink, FolderFileSink, PrivateFileSink, StoredSink, creationFailure, finishInOrder} from './sinks.js';
import {StoredPieces} from './stored_pieces.js';

/** @typedef {import('./sinks.js').OutputSink} OutputSink */
/** @typedef {import('./core.js').CoreFactory} CoreFactory */

// How often a run at work is checked for being lost (core.js, lost()), in milliseconds.
const kLostRunCheck = 1000;

/**
 * The worker's calls, served on its global scope.
 * @param {CoreFactory} createMissionfix  the core's module factory
 * @param {Record<number, string>} packedTables  the code pages' tables, packed by the build
 * @param {number[]} offered  the code pages the page offers, in its order
 */
export function serveWorker(createMissionfix, packedTables, offered) {
  const scope = /** @type {DedicatedWorkerGlobalScope} */ (/** @type {unknown} */ (self));
  /** @type {Core | null} */
  let core = null;
  /** @type {FileSystemDirectoryHandle | null} the page's own folder, or null for Blobs */
  let privateFolder = null;
  /** @type {StoredPieces | null} the page's store on disk, where there is no folder */
  let store = null;
  let failed = false;

  // One call in the core at a time, in the order the page asked.
  /** @type {Promise<unknown>} */
  let inCore = Promise.resolve();
  /**
   * @template T
   * @param {() => Promise<T>} work
   * @returns {Promise<T>}
   */
  const oneAtATime = (work) => {
    const done = inCore.then(work);
    inCore = done.catch(() => {});
    return done;
  };
  const started = () => /** @type {Core} */ (core);

  /**
   * The run's two sinks, each a promise: a file opens while the mission is read.
   * @param {number} run
   * @param {boolean} stored  its outputs put into the store on disk, where there is one
   * @returns {Promise<OutputSink>[]}
   */
  function openSinks(run, stored) {
    const folder = privateFolder;
    if (folder) return privateNames(run).map((name) => PrivateFileSink.open(folder, name));
    const types = ['application/octet-stream', 'image/bmp'];
    if (store && stored) {
      const pieces = store;
      return types.map((type, output) => Promise.resolve(new StoredSink(pieces, run, output, type)));
    }
    return types.map((type) => Promise.resolve(new BlobSink(type)));
  }

  /** @param {Promise<OutputSink>[]} sinks */
  function discardSinks(sinks) {
    for (const sink of sinks) sink.then((opened) => opened.discard(), () => {});
  }

  /**
   * @param {{run: number, name: string, size: number, codePage: number,
   *          folder: FileSystemDirectoryHandle | null, stored?: boolean}} mission
   */
  async function repair({run, name, size, codePage, folder, stored = false}) {
    const running = started();
    if (size > running.largest) return {refused: {size, largest: running.largest}};
    await running.useCodePage(codePage);
    const names = running.outputNames(name);
    // Into a folder: both files tried first, so that one the program could not create fails the
    // run where the program's would (web_entry.cpp).
    /** @type {[string, string]} */
    const refused = ['', ''];
    const sinks = folder ? names.map((output, i) => FolderFileSink.open(folder, output).catch((error) => {
      refused[i] = creationFailure(error);
      return /** @type {OutputSink} */ (new BlobSink('application/octet-stream'));
    })) : openSinks(run, stored);
    if (folder) await Promise.all(sinks);
    // The name the NAME chunk is made of, composed (NFC): a browser on macOS gives a name as its
    // file system keeps it, decomposed (é as e and U+0301), whose marks no code page offered
    // holds. The outputs keep the file's name as given.
    const composed = name.normalize('NFC');
    let ended;
    // The core's run checked once a second, from the worker's own thread: a lost run is told.
    const watch = setInterval(() => {
      if (running.lost()) failedBeyondCalls(new Error('the core stopped in the middle of its run'));
    }, kLostRunCheck);
    try {
      // The outputs handed over as they are written into files and into the store; into Blobs
      // too where the engine keeps none on disk for the page (WebKitGTK: making one Blob of a
      // whole output at its end, and the answer carrying it to the page, cost it more than
      // handing the pieces over as the mission is read; make bench-web), else held whole.
      const handsOver = Boolean(privateFolder || folder) || (store ? stored : true);
      ended = await running.run({run, name, composed, size, files: handsOver, refused, sinks});
    } catch (error) {
      discardSinks(sinks);
      throw withFailure(error, failureBeyondCore(error, running.phase, running.lines));
    } finally {
      clearInterval(watch);
    }
    if (ended.line !== 'OK!') {
      // What the program would leave behind after a failure is not offered (see the README).
      discardSinks(sinks);
      return {line: ended.line, kind: ended.kind, codePage, names};
    }
    const holdingPages = running.nameKept(composed) ? undefined :
      await running.pagesHolding(composed, codePage, offered);
    let files;
    running.phase = 'closing';
    try {
      files = await finishInOrder(await Promise.all(sinks));
    } catch (error) {
      // A sink that cannot make its file whole (the browser's quota, a permission taken back, a
      // file the browser kept shorter than written): the program's failed write or close.
      throw withFailure(error, isOutOfMemory(error) ? {line: running.lines.memory, kind: 'memory'} :
                                                     {line: running.lines.write, kind: 'write'});
    }
    running.phase = 'answering';
    return {
      line: ended.line, kind: '', codePage, holdingPages,
      outputs: [{name: names[0], blob: files[0]}, {name: names[1], blob: files[1]}],
    };
  }

  const handlers = {
    /**
     * @param {{core: WebAssembly.Module, folder: string, sink: string, emptied: boolean,
     *          kept: number[], codePage: number}} options
     */
    start: ({core: module, folder, sink, emptied, kept, codePage}) => oneAtATime(async () => {
      const opening = async () => {
        if (sink === 'blob') return {folder: null, pieces: null};
        const opened = await openPrivateFolder(folder, emptied, kept);
        return {folder: opened, pieces: opened ? null : await StoredPieces.open(folder, emptied, kept)};
      };
      const [places, running] = await Promise.all([
        opening(),
        Core.start(createMissionfix, module, packedTables,
                   (run, offset, length, buffer) =>
                     page.call('read', [{run, offset, length, buffer}], [buffer]))]);
      privateFolder = places.folder;
      store = places.pieces;
      core = running;
      // The page's code page ready in the core, and its memory written through, before the first
      // mission needs them.
      await running.useCodePage(codePage);
      running.warmUp();
      return {largest: running.largest, sink: privateFolder ? 'private' : store ? 'stored' : 'blob',
              lines: running.lines};
    }),

    /** @param {Parameters<typeof repair>[0]} mission */
    repair: (mission) => oneAtATime(async () => {
      const answer = await repair(mission);
      started().phase = 'idle';
      return answer;
    }),

    /** @param {{names: string[], codePage: number}} asked */
    names: ({names, codePage}) => oneAtATime(async () => {
      await started().useCodePage(codePage);
      return names.map((name) => started().outputNames(name));
    }),

    /** @param {{runs: number[]}} forgotten */
    forget: ({runs}) => oneAtATime(async () => {
      const folder = privateFolder;
      if (folder) await Promise.all(runs.flatMap(privateNames).map((name) => removeWhenFree(folder, name)));
      const pieces = store;
      if (pieces) await Promise.all(runs.map((run) => pieces.remove([run])));
    }),
  };

  const page = callsOver(scope, handlers);

  // A failure that reaches no call: told to the page once, in the words of the run at work.
  /** @param {unknown} error */
  function failedBeyondCalls(error) {
    if (failed) return;
    failed = true;
    const running = core;
    // Worded by what the run waited for last where it was lost, else by what it was doing.
    const phase = running && running.lost() ? running.waited : running?.phase ?? 'idle';
    const failure = failureOf(error) ?? (running ? failureBeyondCore(error, phase, running.lines) : null);
    page.tellFailed({message: messageOf(error), failure});
  }
  // The page asks a worker it no longer needs to close (a Clear): its files are let go first,
  // their synchronous handles closed, before the worker ends itself.
  scope.addEventListener('message', (event) => {
    if (!event.data || event.data.close !== true) return;
    for (const sink of core?.atWork?.sinks ?? []) sink.then((opened) => opened.discard(), () => {});
    setTimeout(() => scope.close());
  });
  scope.addEventListener('unhandledrejection', (event) => {
    event.preventDefault();
    failedBeyondCalls(event.reason);
  });
  scope.addEventListener('error', (event) => {
    event.preventDefault();
    failedBeyondCalls(event.error ?? event.message);
  });

  exposeForTests('worker', {
    BlobSink, FolderFileSink, PrivateFileSink, StoredSink,
    core: () => core,
    page,
  });
}

