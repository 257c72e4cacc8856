// @ts-check
// The page's worker of the core (worker/main.js), as the session uses it: one queue of every
// call into it (repairs, names, forgetting files, each after the one before has ended), each on
// the worker of its time, and the worker's life. A worker that fails (a call it answers with a
// failure beyond the core's own, an error the page hears of it, a message the page cannot read, a
// failure it reports itself) is ended, and the next call starts another; so is the worker at
// Clear (restart). A call waiting on a worker that fails or is ended fails at once: none waits
// for ever on a worker that is gone.
import {CallFailed, callsOver, failureOf} from './calls.js';

/**
 * What the page needs of a worker: a port for the calls and its end. A browser's Worker is one;
 * the session's tests give one of their own.
 * @typedef {import('./calls.js').Port & {
 *   terminate(): void,
 *   onerror: ((event: any) => unknown) | null,
 *   onmessageerror: ((event: any) => unknown) | null,
 * }} WorkerPort
 * @typedef {{largest: number, sink: string, lines: {read: string, write: string, memory: string}}} Started
 *   what a worker answers once started (worker/main.js)
 * @typedef {{emptied: boolean, kept: number[]}} Files  what a new worker does with the page's own
 *   files: emptied (no row holds them) but those of the runs kept (offered for saving), or not
 */

/**
 * One worker: its calls, its start's answer, and whether it is still the page's.
 * @typedef {object} Live
 * @property {WorkerPort} port
 * @property {import('./calls.js').Calls} calls
 * @property {Promise<Started>} ready
 * @property {boolean} gone
 * @property {boolean} restarted  ended by a restart, not by a failure of its own
 */

// How long a worker asked to close is given before it is ended (milliseconds).
const kClosing = 2000;

export class CoreWorker {
  /**
   * @param {object} options
   * @param {() => WorkerPort} options.makeWorker
   * @param {(files: Files) => Promise<unknown>} options.startArgs  the argument of the new
   *   worker's start (worker/main.js), with what it does with the page's own files
   * @param {Record<string, (...args: any[]) => unknown>} options.handlers  the page's answers to
   *   the worker's calls
   */
  constructor({makeWorker, startArgs, handlers}) {
    this.makeWorker = makeWorker;
    this.startArgs = startArgs;
    this.handlers = handlers;
    /** @type {Promise<unknown>} the last call queued, settled */
    this.tail = Promise.resolve();
    /** @type {Live | null} */
    this.live = null;
    /** The restarts so far: a call queued before one is not made on the worker after it. */
    this.restarts = 0;
    /** @type {(started: Started) => void} */
    this.started = () => {};
    /** @type {(error: unknown) => void} */
    this.notStarted = () => {};
    /**
     * The first start of a worker that answered, which says when the page is ready; a start that
     * failed on its own (not ended by a restart) rejects it.
     * @type {Promise<Started>}
     */
    this.firstReady = new Promise((resolve, reject) => {
      this.started = resolve;
      this.notStarted = reject;
    });
    this.firstReady.catch(() => {});
    this.current({emptied: true, kept: []});
  }

  /**
   * The worker's answer to its start, for the worker of now.
   * @returns {Promise<Started>}
   */
  get ready() {
    return this.current().ready;
  }

  /**
   * A call into the worker, after every call queued before it has ended, on the worker of that
   * moment (started anew if the last one failed or was ended). A call the worker fails beyond the
   * core's own ends that worker.
   * @param {string} name
   * @param {unknown[]} [args]
   * @param {Transferable[]} [transfer]
   */
  call(name, args = [], transfer = []) {
    const restarts = this.restarts;
    const made = this.tail.then(() => {
      if (restarts !== this.restarts) throw new CallFailed('the page\'s worker was ended');
      return this.callNow(name, args, transfer);
    });
    this.tail = made.catch(() => {});
    return made;
  }

  /**
   * @param {string} name
   * @param {unknown[]} args
   * @param {Transferable[]} transfer
   */
  async callNow(name, args, transfer) {
    const live = this.current();
    try {
      await live.ready;
      return await live.calls.call(name, args, transfer);
    } catch (error) {
      this.end(live, error instanceof Error ? error : new Error(String(error)));
      throw error;
    }
  }

  /**
   * Ends the worker of now (Clear), failing its call at work and those queued; a new one starts
   * at once, doing with the page's own files as `files` says.
   * @param {Files} files
   */
  restart(files) {
    ++this.restarts;
    if (this.live && !this.live.gone) {
      this.live.restarted = true;
      this.end(this.live, new CallFailed('the page\'s worker was ended'));
    }
    this.current(files);
  }

  /**
   * The worker of now, started when there is none (the page's files as they are, for one that
   * replaces a worker that failed).
   * @param {Files} [files]
   * @returns {Live}
   */
  current(files = {emptied: false, kept: []}) {
    if (this.live && !this.live.gone) return this.live;
    const port = this.makeWorker();
    /** @type {Live} */
    const live = {port, calls: callsOver(port, this.handlers, {
      onFailed: (report) => this.end(live, new CallFailed(report.message, failureOf(report))),
    }), ready: Promise.reject(new CallFailed('the page\'s worker has not started')), gone: false,
    restarted: false};
    live.ready.catch(() => {});
    port.onerror = (event) => {
      event?.preventDefault?.();
      this.end(live, new CallFailed(event?.message || 'the page\'s worker failed'));
    };
    port.onmessageerror = () =>
      this.end(live, new CallFailed('the page\'s worker sent what the page cannot read'));
    live.ready = this.startArgs(files).then((args) => live.calls.call('start', [args]));
    live.ready.then(this.started, (error) => {
      if (!live.restarted) this.notStarted(error);
    });
    this.live = live;
    return live;
  }

  /**
   * The worker is ended (once): its calls waiting fail with `error` at once. A worker ended by a
   * restart is asked to close first, and ended for good a moment later: Firefox, whose worker
   * writes the outputs through its private files' synchronous handles, reports an uncaught
   * exception when a worker is ended with one open. A worker that failed is ended at once.
   * @param {Live} live
   * @param {Error} error
   */
  end(live, error) {
    if (live.gone) return;
    live.gone = true;
    live.calls.failWaiting(error);
    if (!live.restarted) {
      live.port.terminate();
      return;
    }
    live.port.postMessage({close: true});
    const ending = setTimeout(() => live.port.terminate(), kClosing);
    /** @type {{unref?: () => void}} */ (/** @type {unknown} */ (ending)).unref?.();
  }
}
