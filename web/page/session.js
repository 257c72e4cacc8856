// @ts-check
// The session: the missions the user gave the page, each an entry with its state and its
// result, repaired one after another through the one queue of calls into the core
// (core_worker.js), and the outputs' lives. Every flow that changes the session goes through
// here: missions chosen or dropped, folders taken, missions an installed app is opened with,
// Repair again, Download all and Clear. The views draw from its state when it says what changed
// (subscribe); they never change it but through its methods. It knows nothing of the page's
// elements or words, so that its flows run in node as in the browser (web/test/unit/).
//
// Clear starts a new session in place: every entry, note and zip of the old one goes, the
// worker is ended (and with it the mission at work), and a flow of the old session that ends
// after it (a folder still being read, a zip still being made) changes nothing: each flow holds
// the session's generation it began in, and the session takes its results only while that is
// the generation of now (current()).
import {failureOf, messageOf} from './calls.js';

/** The entries past which the list is compact, a line a mission and its land folded. */
export const kShortList = 10;
/** A mission's progress is told at most this often (milliseconds), and at its end. */
export const kProgressInterval = 100;
/** The failures the status names; the others are counted. */
export const kFailuresNamed = 3;
/**
 * The outputs the session keeps in the browser's memory where the worker can put them into a
 * store on disk instead (sink 'stored'): Chromium refuses Blobs past about 492 MiB of them in
 * all (make bench-web measures it), and the page leaves room under that for the zip and for
 * other pages. Past it, outputs go to the store.
 */
export const kMemoryBudget = 256 * 1048576;
/**
 * The outputs the session keeps in memory where the browser gives the page no store on disk
 * (sink 'blob': WebKitGTK): what it was measured to hold and read back whole (make bench-web).
 * A mission whose outputs would pass it is refused before its run.
 */
export const kBlobLimit = 2048 * 1048576;
/** A picture's size, for what a mission's outputs will take: 1920 by 696 pixels of 24 bits. */
export const kPictureBytes = 54 + 1920 * 696 * 3;
/**
 * Files offered for saving (a download clicked, a zip made) stay in the page's own store after
 * their rows are let go, since the browser may still be saving them, until the page is left or,
 * once those kept come to more than kKeptBound, the oldest offered over kSaveWindow ago.
 */
export const kKeptBound = 4096 * 1048576;
export const kSaveWindow = 10 * 60 * 1000;

/**
 * An output of a repair, under the program's name for it.
 * @typedef {{name: string, blob: Blob}} Output
 * How a repair ended: the result line and its kind of failure ('' on OK!; the core's and the
 * worker's kinds, worker/failures.js), the code page of its NAME chunk, the program's names of
 * its outputs, the pages that hold a name that lost characters, the outputs on OK!; or the
 * mission refused, too large.
 * @typedef {{line: string, kind: string, codePage: number, names?: string[],
 *            holdingPages?: number[], outputs?: Output[], inMemory?: boolean}} Repaired
 * A mission refused before its run: larger than the core takes (largest), or with outputs that
 * would pass what the browser holds in memory for the page (held of limit, in bytes).
 * @typedef {{size: number, largest: number, held?: number, limit?: number}} Refusal
 * @typedef {Repaired | {refused: Refusal}} Outcome
 * @typedef {'waiting' | 'working' | 'ok' | 'fail' | 'refused'} State
 */

/**
 * A mission of the session.
 * @typedef {object} Entry
 * @property {number} id
 * @property {File} file
 * @property {number} size  its size when its repair first started (-1 before)
 * @property {number} codePage  the code page asked for its NAME chunk
 * @property {State} state
 * @property {{read: number, size: number} | null} progress  while it is read
 * @property {Outcome | null} outcome
 * @property {FileSystemDirectoryHandle | null} target  the folder its files are written into
 * @property {number} run  the number of its last run
 * @property {string | null} readFailed  why the browser could not read it, in its last run
 * @property {boolean} landAsked  its land shown though the list is compact
 * @property {number} shownAt  when its progress was told last
 */

/**
 * A line of the session about a folder taken or missions an installed app was opened with.
 * @typedef {object} Note
 * @property {number} id
 * @property {'folder' | 'launched'} kind
 * @property {string} name  the folder's
 * @property {'reading' | 'asking' | 'taken' | 'failed' | 'file'} state  a folder's ('file': files
 *   given where a folder was asked for, taken as missions)
 * @property {string} [message]  why it failed
 * @property {number} [missions]  taken
 * @property {number} [folders]  passed by
 * @property {number} [made]  files the program made of another, passed by
 * @property {boolean} [writable]  its files written into it
 * @property {number} [beside]  launched missions written beside them
 * @property {string[]} [unread]  launched files the browser could not read
 * @property {string[]} [given]  the files given where a folder was asked for
 */

/**
 * Download all's zip: being made (bytes read of all), made (its name, files and size) or failed.
 * @typedef {{state: 'none'} | {state: 'making', done: number, total: number} |
 *           {state: 'made', name: string, files: number, size: number} |
 *           {state: 'failed', message: string}} Zip
 */

/**
 * What changed, for the views: the entries that changed (each to be drawn again), whether the
 * list itself changed (entries came or went, or it became compact), the notes, the zip.
 * @typedef {{entries?: Entry[], list?: boolean, notes?: boolean, zip?: boolean, ready?: boolean}} Change
 */

/**
 * The session counted: its entries by state; those still to be repaired (waiting or working) and
 * those that ended otherwise than OK!; the bytes of the repaired ones' files; the names of the
 * first few not repaired, in the entries' order.
 * @typedef {object} Tally
 * @property {number} all
 * @property {Record<State, number>} counts
 * @property {number} toDo
 * @property {number} notRepaired
 * @property {number} bytes
 * @property {string[]} named
 */

export class Session {
  /**
   * @param {object} options
   * @param {Pick<import('./core_worker.js').CoreWorker, 'call' | 'restart' | 'firstReady'>} options.core
   * @param {import('./reading.js').Readings} options.readings
   * @param {(files: Output[], options: {date: Date, onProgress: (done: number, total: number) => void}) => Promise<Blob>} options.makeZip
   * @param {(url: string, name: string) => void} options.offer  hands a file to the browser to
   *   save, under that name
   * @param {{create(blob: Blob): string, revoke(url: string): void}} [options.addresses]  the
   *   browser's object URLs
   * @param {() => number} [options.now]  the clock, in milliseconds
   * @param {(blob: Blob) => Promise<unknown>} [options.readBack]  reads an output back, failing
   *   where the browser does not hold it
   * @param {number} [options.memory]  the outputs kept in memory, in bytes, instead of
   *   kMemoryBudget and kBlobLimit (the page's tests make it small)
   * @param {{bound: number, window: number}} [options.keeping]  what is kept of files offered:
   *   kKeptBound and kSaveWindow, unless a test says
   */
  constructor({core, readings, makeZip, offer, addresses = URL.createObjectURL ?
    {create: (blob) => URL.createObjectURL(blob), revoke: (url) => URL.revokeObjectURL(url)} :
    {create: () => '', revoke: () => {}}, now = () => performance.now(), readBack = readLastByte,
  memory, keeping = {bound: kKeptBound, window: kSaveWindow}}) {
    this.keeping = keeping;
    this.core = core;
    this.readBack = readBack;
    this.memory = memory;
    /** What the outputs in memory may come to (by the sink, once ready). */
    this.memoryLimit = Infinity;
    this.readings = readings;
    this.makeZip = makeZip;
    this.offer = offer;
    this.addresses = addresses;
    this.now = now;
    /** @type {Map<number, Entry>} in the order shown */
    this.entries = new Map();
    /** @type {Note[]} */
    this.notes = [];
    /** @type {Zip} */
    this.zip = {state: 'none'};
    /** The list is compact: it has been longer than kShortList since the last Clear. */
    this.compact = false;
    /**
     * The first worker's answer once it is ready: the largest mission, where the files go, the
     * program's lines of the failures beyond the core's own.
     * @type {import('./core_worker.js').Started | null}
     */
    this.ready = null;
    /** @type {string | null} why the page's worker could not start */
    this.startFailure = null;
    this.generation = 0;
    this.lastId = 0;
    this.lastRun = 0;
    this.pumping = false;
    /** @type {Set<(change: Change) => void>} */
    this.listeners = new Set();
    /** @type {Map<Blob, string>} one address an output, for its link and its land alike */
    this.urls = new Map();
    /** @type {string | null} */
    this.zipUrl = null;
    /** @type {WeakMap<Blob, number>} the run that made each output */
    this.runOf = new WeakMap();
    /** @type {Map<number, number>} the runs with an output offered for saving (a download
     *  clicked, a zip made), and when it was last */
    this.offered = new Map();
    /** @type {{run: number, at: number, bytes: number}[]} runs let go whose files are kept, and
     *  when they were last offered, the oldest first */
    this.kept = [];
    core.firstReady.then((started) => {
      this.ready = started;
      this.memoryLimit = this.memory ?? (started.sink === 'stored' ? kMemoryBudget :
                                         started.sink === 'blob' ? kBlobLimit : Infinity);
      this.changed({ready: true});
    }, (error) => {
      this.startFailure = messageOf(error);
      this.changed({ready: true});
    });
  }

  /** @param {(change: Change) => void} listener */
  subscribe(listener) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** @param {Change} change */
  changed(change) {
    for (const listener of this.listeners) listener(change);
  }

  /**
   * Whether a flow begun in `generation` may still change the session: no Clear since.
   * @param {number} generation
   */
  current(generation) {
    return generation === this.generation;
  }

  list() {
    return Array.from(this.entries.values());
  }

  /**
   * Missions in, each an entry waiting for its repair in the code page given.
   * @param {File[]} files
   * @param {{codePage: number, target?: FileSystemDirectoryHandle | null}} options
   * @returns {Entry[]}
   */
  add(files, {codePage, target = null}) {
    const added = files.map((file) => {
      /** @type {Entry} */
      const entry = {id: ++this.lastId, file, size: -1, codePage, state: 'waiting', progress: null,
                     outcome: null, target, run: 0, readFailed: null, landAsked: false, shownAt: 0};
      this.entries.set(entry.id, entry);
      return entry;
    });
    if (added.length === 0) return added;
    if (!this.compact && this.entries.size > kShortList) this.compact = true;
    this.changed({entries: added, list: true});
    this.pump();
    this.sizeSoon(added);
    return added;
  }

  /**
   * The mission repaired again, in another code page: its files of the run before are let go.
   * @param {number} id
   * @param {number} codePage
   */
  repairAgain(id, codePage) {
    const entry = this.entries.get(id);
    if (!entry || entry.state === 'waiting' || entry.state === 'working') return;
    this.letGo(entry);
    if (entry.run > 0 && !this.offered.has(entry.run)) this.forgetRuns([entry.run]);
    Object.assign(entry, {state: 'waiting', codePage, outcome: null, progress: null, readFailed: null});
    this.changed({entries: [entry]});
    this.pump();
  }

  /** The entry's land is shown though the list is compact. @param {number} id */
  showLand(id) {
    const entry = this.entries.get(id);
    if (!entry || entry.landAsked) return;
    entry.landAsked = true;
    this.changed({entries: [entry]});
  }

  // Clear: every entry, note and zip goes, with the addresses of their files, so that the
  // browser may free them; the missions still waiting are not run, the one at work ends with its
  // worker, and the next worker empties the page's folder of its own files, but those offered
  // for saving (kept).
  clear() {
    ++this.generation;
    for (const entry of this.entries.values()) this.letGo(entry);
    this.entries.clear();
    this.notes = [];
    this.forgetZip();
    this.zip = {state: 'none'};
    this.compact = false;
    this.readings.closeAll();
    this.core.restart({emptied: true, kept: this.kept.map((kept) => kept.run)});
    this.changed({list: true, notes: true, zip: true});
  }

  /**
   * The address of an output's file, one for every place that shows it.
   * @param {Blob} blob
   */
  addressOf(blob) {
    let url = this.urls.get(blob);
    if (url === undefined) {
      url = this.addresses.create(blob);
      this.urls.set(blob, url);
    }
    return url;
  }

  /**
   * An output was offered for saving (its download clicked): its run's files stay once its row
   * is let go, for the browser may still be saving them.
   * @param {Blob} blob
   */
  markOffered(blob) {
    const run = this.runOf.get(blob);
    if (run !== undefined) this.offered.set(run, this.now());
  }

  /**
   * The entry's outputs let go: their addresses revoked, and those of a run offered for saving
   * kept (its files are removed only once kept ones pass kKeptBound, or with the page).
   * @param {Entry} entry
   */
  letGo(entry) {
    const outcome = entry.outcome;
    if (!outcome || 'refused' in outcome) return;
    for (const output of outcome.outputs ?? []) {
      const url = this.urls.get(output.blob);
      if (url !== undefined) this.addresses.revoke(url);
      this.urls.delete(output.blob);
    }
    if (!this.offered.has(entry.run) || !outcome.outputs || outcome.inMemory || entry.target) return;
    this.kept.push({run: entry.run, at: this.offered.get(entry.run) ?? this.now(),
                    bytes: outcome.outputs.reduce((sum, output) => sum + output.blob.size, 0)});
    this.kept.sort((a, b) => a.at - b.at);
    this.keepBounded();
  }

  // The oldest files kept removed, once they come to more than kKeptBound, where they were
  // offered long enough ago for any save of them to have ended.
  keepBounded() {
    let bytes = this.kept.reduce((sum, kept) => sum + kept.bytes, 0);
    /** @type {number[]} */
    const gone = [];
    const {bound, window} = this.keeping;
    while (bytes > bound && this.kept.length > 0 && this.now() - this.kept[0].at > window) {
      const [oldest] = this.kept.splice(0, 1);
      bytes -= oldest.bytes;
      gone.push(oldest.run);
    }
    if (gone.length > 0) this.forgetRuns(gone);
  }

  /** The bytes of the outputs the session holds in the browser's memory. */
  inMemory() {
    let bytes = 0;
    for (const entry of this.entries.values()) {
      const outcome = entry.outcome;
      if (entry.state !== 'ok' || !outcome || 'refused' in outcome || !outcome.inMemory) continue;
      for (const output of outcome.outputs ?? []) bytes += output.blob.size;
    }
    return bytes;
  }

  /**
   * The page's own files of these runs removed (where the worker has them).
   * @param {number[]} runs
   */
  forgetRuns(runs) {
    this.core.call('forget', [{runs}]).catch(() => {});
  }

  // The missions waiting, repaired one after another: one pump at a time takes the next.
  async pump() {
    if (this.pumping) return;
    this.pumping = true;
    try {
      for (let entry; (entry = this.nextWaiting());) await this.repair(entry);
    } finally {
      this.pumping = false;
    }
  }

  nextWaiting() {
    for (const entry of this.entries.values()) {
      if (entry.state === 'waiting') return entry;
    }
    return null;
  }

  /** @param {Entry} entry */
  async repair(entry) {
    const run = ++this.lastRun;
    // The size the mission had when it came (sizeSoon), kept for a repair again: a browser may
    // tell the size of a file changed since anew, and the mission is read as the file it was.
    if (entry.size < 0) entry.size = entry.file.size;
    const {file, size, codePage, target} = entry;
    // Where the outputs would go to memory: stored on disk past the budget where the worker has
    // a store, else refused where they would pass what the browser holds (a mission alone is
    // always tried). Where they go is known once the first worker has started.
    const sink = await this.core.firstReady.then((started) => started.sink, () => '');
    if (this.entries.get(entry.id) !== entry || entry.state !== 'waiting') return;
    const held = sink === 'private' || target ? 0 : this.inMemory();
    const overBudget = held + size + kPictureBytes > this.memoryLimit;
    const stored = overBudget && sink === 'stored';
    if (overBudget && !stored && held > 0) {
      Object.assign(entry, {run, state: 'refused', progress: null, readFailed: null,
                            outcome: {refused: {size, largest: this.ready?.largest ?? 0, held, limit: this.memoryLimit}}});
      this.changed({entries: [entry]});
      return;
    }
    Object.assign(entry, {run, state: 'working', readFailed: null, progress: {read: 0, size},
                          shownAt: this.now()});
    this.changed({entries: [entry]});
    const reading = this.readings.open(run, file, size, (read) => this.progressed(entry, run, read));
    /** @type {Outcome} */
    let outcome;
    try {
      outcome = await this.core.call('repair', [{run, name: file.name, size, codePage, folder: target, stored}]);
      if ('outputs' in outcome && outcome.outputs) {
        outcome.inMemory = sink !== 'private' && !stored && !target;
        // Files on the disk are held once their sink confirmed them (their size is the size
        // written, worker/sinks.js); Blobs, in memory or read back from the store, are read.
        if (outcome.inMemory || stored) outcome = await this.heldWhole(outcome, run);
        else this.madeBy(outcome, run);
      }
    } catch (error) {
      // A failure beyond the core's own: the worker says in the program's words what it was
      // where it could (calls.js), else the run is a read error while the mission was still
      // being read and a write error once it was all read, in the core's words.
      const lines = this.ready?.lines ?? {read: 'FAIL:Stream read error', write: 'FAIL:Stream write error'};
      const failure = failureOf(error) ?? {line: reading.read < size ? lines.read : lines.write, kind: 'page'};
      outcome = {line: failure.line, kind: failure.kind, codePage};
      if (this.entries.get(entry.id) === entry) this.forgetRuns([run]);
    } finally {
      this.readings.close(run);
    }
    // An entry cleared, or repaired again, while the worker had it is shown no more.
    if (this.entries.get(entry.id) !== entry || entry.run !== run) return;
    Object.assign(entry, {outcome, progress: null, readFailed: reading.failed,
                          state: stateOf(outcome)});
    this.changed({entries: [entry]});
  }

  /**
   * The outcome, once each of its outputs was read back; else a failure of its write: the
   * browser made the files but does not hold them (Chromium past its Blobs' limit). What the
   * outputs in memory came to then is what the browser holds, from then on.
   * @param {Repaired} outcome
   * @param {number} run
   * @returns {Promise<Repaired>}
   */
  async heldWhole(outcome, run) {
    const outputs = outcome.outputs ?? [];
    const before = outcome.inMemory ? this.inMemory() : 0;
    try {
      await Promise.all(outputs.map((output) => this.readBack(output.blob)));
    } catch (error) {
      if (outcome.inMemory) this.memoryLimit = Math.min(this.memoryLimit, before);
      this.forgetRuns([run]);
      return {line: this.ready?.lines.write ?? 'FAIL:Stream write error', kind: 'held', codePage: outcome.codePage,
              names: outcome.names};
    }
    this.madeBy(outcome, run);
    return outcome;
  }

  /**
   * @param {Repaired} outcome
   * @param {number} run
   */
  madeBy(outcome, run) {
    for (const output of outcome.outputs ?? []) this.runOf.set(output.blob, run);
  }

  /**
   * The missions' sizes asked of the browser a few at a time, between the page's other work, as
   * soon as they come: Chromium asks its browser process for each file's size, which for hundreds
   * chosen at once held the page's first frame up, and which, asked as each repair starts, waits
   * for the browser to take in the outputs just made, between two missions.
   * @param {Entry[]} entries
   */
  sizeSoon(entries) {
    const kAtOnce = 25;
    const next = (/** @type {number} */ from) => {
      for (const entry of entries.slice(from, from + kAtOnce)) {
        if (entry.size < 0 && this.entries.get(entry.id) === entry) entry.size = entry.file.size;
      }
      if (from + kAtOnce < entries.length) setTimeout(() => next(from + kAtOnce));
    };
    setTimeout(() => next(0));
  }

  /**
   * @param {Entry} entry
   * @param {number} run
   * @param {number} read
   */
  progressed(entry, run, read) {
    // A read asked ahead may end after its run has: the entry shows its result by then.
    if (entry.state !== 'working' || entry.run !== run || !entry.progress) return;
    const now = this.now();
    const done = read >= entry.progress.size;
    if (now - entry.shownAt < kProgressInterval && !done) return;
    entry.shownAt = now;
    entry.progress = {read, size: entry.progress.size};
    this.changed({entries: [entry]});
  }

  /**
   * A folder taken: its missions become entries, written into the folder where the browser gives
   * it to write into (`target`, once the user has answered the browser), and a note says what was
   * taken, what was passed by and where the files go. The program's own outputs of another file
   * there (NAME._XY, NAME.bmp, named by the core in the code page given) are passed by.
   * @param {string} name
   * @param {Promise<{files: File[], folders: number}>} listing
   * @param {Promise<FileSystemDirectoryHandle | null>} target
   * @param {number} codePage
   */
  async takeFolder(name, listing, target, codePage) {
    const generation = this.generation;
    /** @type {Note} */
    const note = this.addNote({kind: 'folder', name, state: 'reading'});
    /** @type {{files: File[], folders: number}} */
    let listed;
    /** @type {string[][]} */
    let outputs;
    /** @type {FileSystemDirectoryHandle | null} */
    let writable;
    try {
      listed = await listing;
      outputs = await this.core.call('names', [{names: listed.files.map((file) => file.name), codePage}]);
      if (!this.current(generation)) return;
      this.changeNote(note, {state: 'asking'});
      writable = await target;
    } catch (error) {
      if (this.current(generation)) this.changeNote(note, {state: 'failed', message: messageOf(error)});
      return;
    }
    if (!this.current(generation)) return;
    // Compared without case: a folder on Windows tells names apart so.
    const made = new Set(outputs.flat().map((output) => output.toLowerCase()));
    const missions = listed.files.filter((file) => !made.has(file.name.toLowerCase()));
    this.changeNote(note, {state: 'taken', missions: missions.length, folders: listed.folders,
                           made: listed.files.length - missions.length, writable: Boolean(writable)});
    this.add(missions, {codePage, target: writable});
  }

  /**
   * Files given where a folder was asked for: taken as missions, and a note says so.
   * @param {File[]} files
   * @param {{codePage: number}} options
   */
  takeNotFolder(files, {codePage}) {
    this.addNote({kind: 'folder', name: '', state: 'file', given: files.map((file) => file.name)});
    this.add(files, {codePage});
  }

  /**
   * Missions an installed app was opened with: entries, each written beside it where a folder of
   * the session holds it, and a note of them.
   * @param {{file: File, target: FileSystemDirectoryHandle | null}[]} taken
   * @param {string[]} unread  the names of those the browser could not read
   * @param {number} codePage
   * @param {number} generation  the session's when the launch began
   */
  takeLaunched(taken, unread, codePage, generation) {
    if (!this.current(generation) || (taken.length === 0 && unread.length === 0)) return;
    this.addNote({kind: 'launched', name: '', state: 'taken', missions: taken.length,
                  beside: taken.filter(({target}) => target).length, unread});
    for (const {file, target} of taken) this.add([file], {codePage, target});
  }

  /** The folders of the session its entries write into. */
  writableFolders() {
    /** @type {Set<FileSystemDirectoryHandle>} */
    const folders = new Set();
    for (const entry of this.entries.values()) {
      if (entry.target) folders.add(entry.target);
    }
    return folders;
  }

  /**
   * @param {Omit<Note, 'id'>} fields
   * @returns {Note}
   */
  addNote(fields) {
    const note = {id: ++this.lastId, ...fields};
    this.notes.push(note);
    this.changed({notes: true});
    return note;
  }

  /**
   * @param {Note} note
   * @param {Partial<Note>} fields
   */
  changeNote(note, fields) {
    Object.assign(note, fields);
    this.changed({notes: true});
  }

  /** The outputs of the entries repaired, in their order. */
  outputs() {
    /** @type {Output[]} */
    const outputs = [];
    for (const entry of this.entries.values()) {
      if (entry.state === 'ok' && entry.outcome && 'outputs' in entry.outcome) {
        outputs.push(...(entry.outcome.outputs ?? []));
      }
    }
    return outputs;
  }

  // Download all: one zip of every repaired copy and picture of the session, in the entries'
  // order, handed to the browser to save. The zip is made of the files' own Blobs, so it costs
  // next to no memory of its own; its address is kept until the next zip or Clear.
  async downloadAll() {
    const files = this.outputs();
    if (files.length === 0 || this.zip.state === 'making') return;
    const generation = this.generation;
    const date = new Date();
    this.zip = {state: 'making', done: 0, total: 0};
    this.changed({zip: true});
    let zip;
    try {
      zip = await this.makeZip(files, {
        date,
        onProgress: (done, total) => {
          if (!this.current(generation)) return;
          this.zip = {state: 'making', done, total};
          this.changed({zip: true});
        },
      });
    } catch (error) {
      if (!this.current(generation)) return;
      this.zip = {state: 'failed', message: messageOf(error)};
      this.changed({zip: true});
      return;
    }
    if (!this.current(generation)) return;
    this.forgetZip();
    this.zipUrl = this.addresses.create(zip);
    const name = zipName(date);
    this.offer(this.zipUrl, name);
    for (const file of files) this.markOffered(file.blob);
    this.zip = {state: 'made', name, files: files.length, size: zip.size};
    this.changed({zip: true});
  }

  forgetZip() {
    if (this.zipUrl) this.addresses.revoke(this.zipUrl);
    this.zipUrl = null;
  }

  /** @returns {Tally} */
  tally() {
    /** @type {Record<State, number>} */
    const counts = {waiting: 0, working: 0, ok: 0, fail: 0, refused: 0};
    let bytes = 0;
    /** @type {string[]} */
    const named = [];
    for (const entry of this.entries.values()) {
      ++counts[entry.state];
      if (entry.state === 'ok') {
        for (const output of /** @type {Repaired} */ (entry.outcome).outputs ?? []) bytes += output.blob.size;
      } else if (entry.state !== 'waiting' && entry.state !== 'working' && named.length < kFailuresNamed) {
        named.push(entry.file.name);
      }
    }
    return {all: this.entries.size, counts, toDo: counts.waiting + counts.working,
            notRepaired: counts.fail + counts.refused, bytes, named};
  }

  // Leaving the page loses something while a mission waits or is at work, or while a repaired
  // mission was not written into its folder: the browser lets its files go with the page, and
  // tells the page neither whether a download it was given ended whole nor whether its user
  // cancelled it, so a download clicked or a zip made is no file saved.
  somethingToLose() {
    for (const entry of this.entries.values()) {
      if (entry.state === 'waiting' || entry.state === 'working') return true;
      if (entry.state === 'ok' && !entry.target) return true;
    }
    return false;
  }
}

/**
 * Reads the last byte of a Blob: a Blob the browser does not hold, or one made of a part it does
 * not hold, fails to be read wherever it is read (NotReadableError).
 * @param {Blob} blob
 */
async function readLastByte(blob) {
  if (blob.size > 0) await blob.slice(blob.size - 1).arrayBuffer();
}

/** @param {Outcome} outcome */
function stateOf(outcome) {
  if ('refused' in outcome) return 'refused';
  return outcome.line === 'OK!' ? 'ok' : 'fail';
}

/**
 * The zip's name, of when it was asked for.
 * @param {Date} date
 */
export function zipName(date) {
  const two = (/** @type {number} */ n) => String(n).padStart(2, '0');
  return `missionfix-${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}-` +
         `${two(date.getHours())}${two(date.getMinutes())}.zip`;
}
