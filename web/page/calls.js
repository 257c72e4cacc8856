// @ts-check
// Calls between the page and its worker, over their messages: each call is a promise of its
// own, answered once by the side it went to. A call is {call: ID, name, args}, its answer
// {answer: ID, value} or {answer: ID, error, failure}; a side never gives two of its calls one
// id, so an answer can reach only the call that asked, whatever came before or after it, and an
// answer for no call waiting (one whose caller has gone on) is dropped.
//
// A side that can no longer answer says so once, {failed: REPORT}: every call of the other side
// still waiting then fails with that report, and so does every call made after it. The worker
// says so when something fails outside any call's own answer (an exception nobody caught, a
// promise rejected with nobody waiting on it, a trap of the core's while it resumes), which would
// otherwise leave the page waiting for ever.

/**
 * How a mission's run ended where its words are the program's: the result line and the kind of
 * failure that gave it (worker/failures.js names the kinds).
 * @typedef {{line: string, kind: string}} RunFailure
 */

/**
 * A value answered, or arguments sent, with the buffers it moves to the other side instead of
 * copying them: each is the other side's from then on.
 */
export class Transfer {
  /**
   * @param {unknown} value
   * @param {Transferable[]} transfer
   */
  constructor(value, transfer) {
    this.value = value;
    this.transfer = transfer;
  }
}

/**
 * A call that failed: the other side's error message, and where it could say so, the run's
 * failure in the program's words.
 */
export class CallFailed extends Error {
  /**
   * @param {string} message
   * @param {RunFailure | null} [failure]
   */
  constructor(message, failure = null) {
    super(message);
    this.name = 'CallFailed';
    this.failure = failure;
  }
}

/** @param {unknown} error */
export function messageOf(error) {
  if (error && typeof error === 'object' && 'message' in error && error.message) {
    return String(error.message);
  }
  return String(error);
}

/**
 * The run's failure an error carries (a CallFailed of the other side's, or an error a handler
 * threw with a `failure` of its own), or null.
 * @param {unknown} error
 * @returns {RunFailure | null}
 */
export function failureOf(error) {
  const failure = error && typeof error === 'object' && 'failure' in error ? error.failure : null;
  if (failure && typeof failure === 'object' && 'line' in failure && 'kind' in failure &&
      typeof failure.line === 'string' && typeof failure.kind === 'string') {
    return {line: failure.line, kind: failure.kind};
  }
  return null;
}

/**
 * What a side says when it can no longer answer: why, and where it can, the failure of the run
 * that was at work, in the program's words.
 * @typedef {{message: string, failure: RunFailure | null}} FailureReport
 */

/**
 * @typedef {{postMessage(message: unknown, transfer?: Transferable[]): void,
 *            onmessage: ((event: MessageEvent) => unknown) | null}} Port
 * @typedef {object} Calls
 * @property {(name: string, args?: unknown[], transfer?: Transferable[]) => Promise<any>} call
 *   a call of the other side's handler `name`
 * @property {(error: Error) => void} failWaiting  the other side is gone: every call waiting,
 *   and every call made from now on, fails with `error`
 * @property {(report: FailureReport) => void} tellFailed  this side can no longer answer: the
 *   other side's calls fail with the report
 */

/**
 * The calls over `port` (the Worker on the page's side, the worker's own global scope on the
 * other): `handlers` answer the other side's calls by name, each with a value, a promise of one
 * or a Transfer; a handler that throws, or whose answer cannot be sent, answers its error's
 * message (and the run's failure the error carries). `onFailed` hears the other side's report
 * that it failed.
 * @param {Port} port
 * @param {Record<string, (...args: any[]) => unknown>} handlers
 * @param {{onFailed?: (report: FailureReport) => void}} [options]
 * @returns {Calls}
 */
export function callsOver(port, handlers, {onFailed = () => {}} = {}) {
  let lastId = 0;
  /** @type {Map<number, {resolve: (value: unknown) => void, reject: (error: Error) => void}>} */
  const waiting = new Map();
  /** @type {Error | null} */
  let gone = null;

  /**
   * @param {number} id
   * @param {unknown} error
   */
  function answerError(id, error) {
    port.postMessage({answer: id, error: messageOf(error), failure: failureOf(error)});
  }

  /**
   * @param {number} id
   * @param {unknown} answered
   */
  function answer(id, answered) {
    const {value, transfer} = answered instanceof Transfer ? answered : {value: answered, transfer: []};
    try {
      port.postMessage({answer: id, value}, transfer);
    } catch (error) {
      answerError(id, error);
    }
  }

  /** @param {Error} error */
  function failWaiting(error) {
    gone ??= error;
    const callers = Array.from(waiting.values());
    waiting.clear();
    for (const caller of callers) caller.reject(error);
  }

  port.onmessage = (event) => {
    const message = event.data;
    if (message && typeof message.answer === 'number') {
      const caller = waiting.get(message.answer);
      if (!caller) return;
      waiting.delete(message.answer);
      if ('error' in message) caller.reject(new CallFailed(message.error, failureOf(message)));
      else caller.resolve(message.value);
    } else if (message && typeof message.call === 'number') {
      const handler = handlers[message.name];
      Promise.resolve()
        .then(() => {
          if (!handler) throw new Error(`no call ${message.name}`);
          return handler(...message.args);
        })
        .then((value) => answer(message.call, value), (error) => answerError(message.call, error));
    } else if (message && message.failed) {
      const report = message.failed;
      onFailed(report);
      failWaiting(new CallFailed(report.message, failureOf(report)));
    }
  };

  return {
    call(name, args = [], transfer = []) {
      if (gone) return Promise.reject(gone);
      const id = ++lastId;
      return new Promise((resolve, reject) => {
        waiting.set(id, {resolve, reject});
        try {
          port.postMessage({call: id, name, args}, transfer);
        } catch (error) {
          waiting.delete(id);
          reject(error);
        }
      });
    },
    failWaiting,
    tellFailed(report) {
      port.postMessage({failed: report});
    },
  };
}
