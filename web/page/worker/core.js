// @ts-check
// The core in the worker: the program's run compiled to WebAssembly (web/core/web_entry.cpp),
// started on the module the page compiled, and the bridge its streams call (page_imports.cpp):
// the pieces of the mission asked of the page and taken, and the outputs' pieces handed to their
// sinks. The streams decide what is read and what is handed over (page_streams.h); here, buffers
// are moved. The core is entered by one call at a time (main.js sees to it): a run suspended by
// Asyncify in its reads must not be entered by another.
import {unpackCodePageTable} from './code_page_tables.js';

/** @typedef {import('./sinks.js').OutputSink} OutputSink */
/** @typedef {import('./failures.js').Phase} Phase */
/** @typedef {{buffer: ArrayBuffer, length: number}} MissionPiece */
/**
 * The core's module factory, as emscripten makes it (MODULARIZE), as far as this file uses it.
 * @typedef {(options: {
 *   instantiateWasm: (imports: WebAssembly.Imports,
 *                     receive: (instance: WebAssembly.Instance, module: WebAssembly.Module) => void) => object,
 *   missionfixBridge: object,
 *   onAbort: (what: unknown) => void,
 * }) => Promise<CoreModule>} CoreFactory
 * @typedef {{
 *   ccall(name: string, returns: 'number' | 'string' | null, types: string[], args: unknown[],
 *         options?: {async: boolean}): any,
 *   HEAPU8: Uint8Array,
 * }} CoreModule
 */
/**
 * A run at work: its number, the pieces asked for it by slot, and its two sinks (each a promise:
 * a file opens while the mission is read).
 * @typedef {{run: number, slots: Promise<MissionPiece>[], sinks: Promise<OutputSink>[]}} AtWork
 */

export class Core {
  /**
   * The core on the module the page compiled (compiled once for every worker, so that a new
   * worker starts on code already made, and made faster by the browser as it ran in the others).
   * @param {CoreFactory} createMissionfix
   * @param {WebAssembly.Module} module
   * @param {Record<number, string>} packedTables  each code page's table, packed
   * @param {(run: number, offset: number, length: number, buffer: ArrayBuffer) => Promise<MissionPiece>} readPiece
   *   asks the page for a piece of the run's mission, in the buffer it moves there and back
   */
  static async start(createMissionfix, module, packedTables, readPiece) {
    const core = new Core(packedTables, readPiece);
    /** @type {(error: Error) => void} */
    let abort = () => {};
    core.aborted = new Promise((resolve, reject) => (abort = reject));
    core.aborted.catch(() => {});
    core.module = await createMissionfix({
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module),
                                                      (error) => abort(error));
        return {};
      },
      missionfixBridge: core.bridgeCalls,
      onAbort: (what) => abort(new Error(String(what))),
    });
    core.lines = {read: core.failureLine('read'), write: core.failureLine('write'),
                  memory: core.failureLine('memory')};
    core.largest = core.module.ccall('missionfix_web_largest_mission', 'number', [], []);
    return core;
  }

  /**
   * @param {Record<number, string>} packedTables
   * @param {(run: number, offset: number, length: number, buffer: ArrayBuffer) => Promise<MissionPiece>} readPiece
   */
  constructor(packedTables, readPiece) {
    this.packedTables = packedTables;
    this.readPiece = readPiece;
    /** @type {CoreModule} */
    this.module = /** @type {any} */ (null);
    /** @type {Promise<never>} rejected when the core aborts */
    this.aborted = Promise.reject(new Error('the core has not started'));
    this.aborted.catch(() => {});
    /** The program's lines of the failures the worker meets outside the core's run. */
    this.lines = {read: '', write: '', memory: ''};
    this.largest = 0;
    /** @type {Phase} what the run at work is doing, for a failure beyond the core's own */
    this.phase = 'idle';
    /** @type {Phase} what the run at work waited for last: a piece ('reading') or a sink */
    this.waited = 'idle';
    /** @type {AtWork | null} */
    this.atWork = null;
    this.tableInCore = 0;
    /** @type {Map<number, Uint16Array>} */
    this.tables = new Map();
    /** @type {ArrayBuffer[]} the read buffers back from the page, for the next reads */
    this.readBuffers = [];
    /** What the core calls, one object for its life (the page's fault tests replace a call). */
    this.bridgeCalls = this.bridge();
  }

  // What the core calls (page_imports.cpp): Module.missionfixBridge.
  bridge() {
    const work = () => /** @type {AtWork} */ (this.atWork);
    return {
      /**
       * @param {number} slot
       * @param {number} offset
       * @param {number} length
       */
      askMissionPiece: (slot, offset, length) => {
        const atWork = work();
        const spare = this.readBuffers.findIndex((buffer) => buffer.byteLength >= length);
        const buffer = spare >= 0 ? this.readBuffers.splice(spare, 1)[0] : new ArrayBuffer(length);
        atWork.slots[slot] = this.readPiece(atWork.run, offset, length, buffer);
        // Taken when the core gets there; a failure is the core's read error then.
        atWork.slots[slot].catch(() => {});
      },
      /**
       * Copies the slot's piece into the core's memory at `at`; answers how many bytes came.
       * @param {number} slot
       * @param {number} at
       * @param {number} length
       */
      takeMissionPiece: async (slot, at, length) => {
        this.phase = 'reading';
        this.waited = 'reading';
        const piece = await work().slots[slot];
        const came = Math.min(piece.length, length);
        this.module.HEAPU8.set(new Uint8Array(piece.buffer, 0, came), at);
        this.readBuffers.push(piece.buffer);
        this.phase = 'running';
        return came;
      },
      /**
       * @param {number} output
       * @param {number} position
       * @param {Uint8Array[]} views
       */
      writeOutput: async (output, position, views) => {
        this.phase = 'writing';
        this.waited = 'writing';
        const sink = await work().sinks[output];
        const taken = await sink.write(position, views);
        this.phase = 'running';
        return taken;
      },
    };
  }

  /** @param {string} kind */
  failureLine(kind) {
    return this.module.ccall('missionfix_web_failure_line', 'string', ['string'], [kind]);
  }

  /** @param {number} codePage */
  async useCodePage(codePage) {
    if (this.tableInCore === codePage) return;
    // Unpacked once each, the first time a mission needs it.
    let table = this.tables.get(codePage);
    if (!table) {
      const packed = this.packedTables[codePage];
      if (packed === undefined) throw new Error(`no code page ${codePage} here`);
      table = await unpackCodePageTable(packed);
      this.tables.set(codePage, table);
    }
    const at = this.module.ccall('missionfix_web_code_page_table', 'number', [], []);
    new Uint16Array(this.module.HEAPU8.buffer, at, 0x10000).set(table);
    this.tableInCore = codePage;
  }

  // Runs the core once on a mission of its own, in memory: a new worker's WebAssembly runs
  // slowly at first, and the memory written once is what the first mission's run takes again.
  warmUp() {
    this.module.ccall('missionfix_web_warm_up', null, [], []);
  }

  /**
   * The program's names of the repaired copy and the picture of the mission `name`, in the code
   * page in the core.
   * @param {string} name
   * @returns {[string, string]}
   */
  outputNames(name) {
    return [this.module.ccall('missionfix_web_repaired_name', 'string', ['string'], [name]),
            this.module.ccall('missionfix_web_picture_name', 'string', ['string'], [name])];
  }

  /**
   * Whether the code page in the core holds every character of the mission's name as the NAME
   * chunk keeps it.
   * @param {string} name
   */
  nameKept(name) {
    return this.module.ccall('missionfix_web_name_kept', 'number', ['string'], [name]) === 1;
  }

  /**
   * The code pages that hold every character of the mission's name, for a name that lost some
   * to '?' in the page chosen; the core is left with the page chosen.
   * @param {string} name
   * @param {number} chosen
   * @param {number[]} offered
   */
  async pagesHolding(name, chosen, offered) {
    const holding = [];
    for (const codePage of offered) {
      await this.useCodePage(codePage);
      if (this.nameKept(name)) holding.push(codePage);
    }
    await this.useCodePage(chosen);
    return holding;
  }

  /**
   * The program's run on the mission, read through the page and written into `sinks`, in the
   * code page in the core; answers the result line and its kind of failure ('' on OK!).
   * @param {{run: number, name: string, composed: string, size: number, files: boolean,
   *          refused: [string, string], sinks: Promise<OutputSink>[]}} mission
   * @returns {Promise<{line: string, kind: string}>}
   */
  async run({run, name, composed, size, files, refused, sinks}) {
    this.atWork = {run, slots: [], sinks};
    this.phase = 'running';
    this.waited = 'running';
    try {
      const line = await Promise.race([
        this.module.ccall('missionfix_web_run', 'string',
                          ['string', 'string', 'number', 'number', 'string', 'string'],
                          [name, composed, size, files ? 1 : 0, ...refused], {async: true}),
        this.aborted]);
      const kind = this.module.ccall('missionfix_web_failure_kind', 'string', [], []);
      return {line, kind};
    } finally {
      this.atWork = null;
    }
  }

  /**
   * Whether the run at work is lost: the core neither runs (whoever asks, the worker's thread is
   * free to ask) nor waits in one of its two waits. Its run's promise never settles then: what a
   * call into the core while a run is suspended in it leaves, without an error of any kind.
   */
  lost() {
    return this.atWork !== null && this.phase === 'running';
  }
}
