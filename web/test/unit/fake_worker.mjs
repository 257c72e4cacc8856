// @ts-check
// A worker of the page's kind for the session's tests in node: the page's side is a
// MessageChannel's port (what the session's CoreWorker takes for a Worker), the worker's side the
// page's own calls (calls.js) over the other port, answering start, repair, names and forget as
// web/page/worker/main.js does, with a core of its own that behaves as the real one where the
// page depends on it:
//   - a run reads its mission through the page's read calls, a few pieces asked ahead, and may
//     end with reads still out (a mission whose land ends before its file does);
//   - the core holds one code page at a time, set by each call that enters it, and a repair
//     writes its NAME chunk in the code page held when it ends;
//   - a call that enters the core while another is in it is what hangs the real core (Asyncify):
//     the fake counts it (entered twice), so that a test can say it never happened.
// What it gives back: the repaired copy is the bytes it read, the picture the run's number (or,
// for a run planned so, words a test's read-back takes for outputs the browser does not hold).
// Its outputs go where `sink` says ('blob' by default), and it keeps what each start and repair
// asked of the page's own files.
// A test holds a run at a point of its own (gates), or makes the worker fail in the ways the
// real one can: a failure told of (a rejection, a trap as the core resumes), an error event,
// or an answer that fails.
import {callsOver} from '../../page/calls.js';

/**
 * A point a run stops at until the test lets it go: `reached` once it is there.
 */
export class Gate {
  constructor() {
    /** @type {() => void} */
    this.open = () => {};
    this.opened = new Promise((resolve) => (this.open = () => resolve(undefined)));
    /** @type {() => void} */
    this.arrive = () => {};
    this.reached = new Promise((resolve) => (this.arrive = () => resolve(undefined)));
  }

  async pass() {
    this.arrive();
    await this.opened;
  }
}

/**
 * What a fake worker is told to do with its next repair.
 * @typedef {object} Plan
 * @property {number} [pieceSize]  the bytes a read asks (default 4)
 * @property {number} [ahead]  the reads asked before the first is taken (default 2)
 * @property {number} [readOnly]  the bytes the run reads before it ends, reads still out
 * @property {Gate} [afterFirstRead]  where the run waits once its first piece came
 * @property {Gate} [beforeName]  where the run waits, suspended, before it writes its NAME chunk
 * @property {'told' | 'error-event' | 'answer'} [fail]  how it fails after its first piece
 * @property {boolean} [notHeld]  its outputs are ones the browser does not hold
 */

/** The picture of a run whose outputs the browser does not hold. */
export const kNotHeld = 'not held by the browser';

export class FakeWorkers {
  constructor() {
    /** @type {FakeWorker[]} */
    this.all = [];
    /** @type {Plan[]} plans for the next repairs, whichever worker gets them */
    this.plans = [];
    /** Where the workers say the outputs go: 'blob', 'stored' or 'private'. */
    this.sink = 'blob';
    this.make = () => {
      const worker = new FakeWorker(this);
      this.all.push(worker);
      return worker.pagePort;
    };
  }

  /** The worker of now: the last one made. */
  get last() {
    return this.all[this.all.length - 1];
  }

  /** Whether any worker's core was entered by a call while another was in it. */
  get enteredTwice() {
    return this.all.some((worker) => worker.enteredTwice > 0);
  }
}

class FakeWorker {
  /** @param {FakeWorkers} workers */
  constructor(workers) {
    this.workers = workers;
    const {port1, port2} = new MessageChannel();
    this.terminated = false;
    this.closeAsked = false;
    /** @type {{largest: number, emptied: boolean, kept: number[], codePage: number} | null} */
    this.started = null;
    /** @type {number[]} the runs asked to be put into the store on disk */
    this.stored = [];
    this.tableInCore = 0;
    this.inCore = 0;
    this.enteredTwice = 0;
    /** @type {string[]} what entered the core, in order, with the code page it held */
    this.log = [];
    /** @type {number[][]} the runs asked to be forgotten */
    this.forgotten = [];
    // The page's side: a Worker as far as the page uses one.
    this.pagePort = Object.assign(port1, {
      terminate: () => {
        this.terminated = true;
        port1.close();
        port2.close();
      },
      /** @type {((event: any) => unknown) | null} */
      onerror: null,
    });
    this.page = callsOver(port2, {
      start: (/** @type {any} */ options) => {
        this.started = {largest: 1000, emptied: options.emptied, kept: options.kept, codePage: options.codePage};
        this.tableInCore = options.codePage;
        return {largest: 1000, sink: workers.sink,
                lines: {read: 'FAIL:Stream read error', write: 'FAIL:Stream write error', memory: 'FAIL:Out of memory'}};
      },
      repair: (/** @type {any} */ mission) => this.repair(mission),
      names: (/** @type {{names: string[], codePage: number}} */ {names, codePage}) => this.inTheCore(`names ${codePage}`, async () => {
        this.tableInCore = codePage;
        return names.map((name) => [`${name}._${name.slice(-2)}`, `${name}.bmp`]);
      }),
      forget: (/** @type {{runs: number[]}} */ {runs}) => {
        this.forgotten.push(runs);
      },
    });
    // A worker asked to close (a Clear) closes, as the real one does once its files are let go.
    const answerCalls = port2.onmessage;
    port2.onmessage = (event) => {
      if (event.data && event.data.close === true) {
        this.closeAsked = true;
        this.pagePort.terminate();
        return;
      }
      answerCalls?.call(port2, event);
    };
  }

  /**
   * @template T
   * @param {string} what
   * @param {() => Promise<T>} work
   */
  async inTheCore(what, work) {
    if (this.inCore > 0) ++this.enteredTwice;
    ++this.inCore;
    this.log.push(`${what} in ${this.tableInCore}`);
    try {
      return await work();
    } finally {
      --this.inCore;
    }
  }

  /**
   * @param {{run: number, name: string, size: number, codePage: number, stored?: boolean}} mission
   */
  repair({run, name, size, codePage, stored}) {
    const plan = this.workers.plans.shift() ?? {};
    if (stored) this.stored.push(run);
    if (size > 1000) return {refused: {size, largest: 1000}};
    return this.inTheCore(`repair ${run}`, async () => {
      this.tableInCore = codePage;
      const pieceSize = plan.pieceSize ?? 4;
      const ahead = plan.ahead ?? 2;
      const reading = Math.min(size, plan.readOnly ?? size);
      /** @type {Promise<{buffer: ArrayBuffer, length: number}>[]} */
      const asked = [];
      let offset = 0;
      const ask = () => {
        if (offset >= size) return;
        const length = Math.min(pieceSize, size - offset);
        const buffer = new ArrayBuffer(length);
        const piece = this.page.call('read', [{run, offset, length, buffer}], [buffer]);
        piece.catch(() => {});
        asked.push(piece);
        offset += length;
      };
      for (let i = 0; i < ahead; ++i) ask();
      /** @type {number[]} */
      const bytes = [];
      for (let taken = 0; bytes.length < reading; ++taken) {
        let piece;
        try {
          piece = await asked[taken];
        } catch (error) {
          return {line: 'FAIL:Stream read error', kind: 'read', codePage, names: outputNames(name)};
        }
        bytes.push(...new Uint8Array(piece.buffer, 0, piece.length));
        if (piece.length === 0) return {line: 'FAIL:Stream read error', kind: 'read', codePage, names: outputNames(name)};
        if (taken === 0) {
          if (plan.fail) return this.failed(plan.fail);
          await plan.afterFirstRead?.pass();
        }
        ask();
      }
      await plan.beforeName?.pass();
      const names = outputNames(name);
      return {
        line: 'OK!', kind: '', codePage: this.tableInCore, names,
        outputs: [{name: names[0], blob: new Blob([new Uint8Array(bytes.slice(0, reading))])},
                  {name: names[1], blob: new Blob([plan.notHeld ? kNotHeld : `picture of run ${run}`])}],
      };
    });
  }

  /**
   * The ways the real worker fails beyond its core: a failure it tells the page of (an
   * exception nobody caught, a rejected promise, a trap as the core resumes), an error event the
   * page hears, or the run's call answered with a failure; the first two never answer the call.
   * @param {'told' | 'error-event' | 'answer'} how
   */
  failed(how) {
    if (how === 'told') {
      this.page.tellFailed({message: 'Array buffer allocation failed', failure: {line: 'FAIL:Out of memory', kind: 'memory'}});
    } else if (how === 'error-event') {
      this.pagePort.onerror?.({message: 'injected uncaught error', preventDefault() {}});
    } else {
      throw Object.assign(new Error('the sink could not close'), {failure: {line: 'FAIL:Stream write error', kind: 'write'}});
    }
    return new Promise(() => {});
  }
}

/** @param {string} name */
function outputNames(name) {
  return [`${name}._${name.slice(-2)}`, `${name}.bmp`];
}
