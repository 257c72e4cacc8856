// @ts-check
// Calls between the page and its worker, over their messages: each call is a promise of its
// own, answered once by the side it went to. A call is {call: ID, name, args}, its answer
// {answer: ID, value} or {answer: ID, error}; a side never gives two of its calls one id, so an
// answer can reach only the call that asked, whatever came before or after it, and an answer
// for no call waiting (one whose caller has gone on) is dropped.
//
// Both sides' scripts hold this file (assemble_page.cmake puts it into each).
'use strict';

/**
 * A value answered, or arguments sent, with the buffers it moves to the other side instead of
 * copying them: each is the other side's from then on.
 */
class MissionfixTransfer {
  /**
   * @param {unknown} value
   * @param {Transferable[]} transfer
   */
  constructor(value, transfer) {
    this.value = value;
    this.transfer = transfer;
  }
}

/** @param {unknown} error */
function missionfixMessageOf(error) {
  return String(error && /** @type {Error} */ (error).message ? /** @type {Error} */ (error).message : error);
}

/**
 * @typedef {{postMessage(message: unknown, transfer?: Transferable[]): void,
 *            onmessage: ((event: MessageEvent) => unknown) | null}} MissionfixPort
 * @typedef {{call(name: string, args?: unknown[], transfer?: Transferable[]): Promise<any>,
 *            failWaiting(error: Error): void}} MissionfixCalls
 */

/**
 * The calls over `port` (the Worker on the page's side, the worker's own global scope on the
 * other): `handlers` answer the other side's calls by name, each with a value, a promise of one
 * or a MissionfixTransfer; a handler that throws, or whose answer cannot be sent, answers its
 * error's message.
 * @param {MissionfixPort} port
 * @param {Record<string, (...args: any[]) => unknown>} handlers
 * @returns {MissionfixCalls}
 */
function missionfixCalls(port, handlers) {
  let lastId = 0;
  /** @type {Map<number, {resolve: (value: unknown) => void, reject: (error: Error) => void}>} */
  const waiting = new Map();

  /**
   * @param {number} id
   * @param {unknown} answered
   */
  function answer(id, answered) {
    const {value, transfer} = answered instanceof MissionfixTransfer ? answered :
      {value: answered, transfer: []};
    try {
      port.postMessage({answer: id, value}, transfer);
    } catch (error) {
      port.postMessage({answer: id, error: missionfixMessageOf(error)});
    }
  }

  port.onmessage = (event) => {
    const message = event.data;
    if (message && typeof message.answer === 'number') {
      const caller = waiting.get(message.answer);
      if (!caller) return;
      waiting.delete(message.answer);
      if ('error' in message) caller.reject(new Error(message.error));
      else caller.resolve(message.value);
    } else if (message && typeof message.call === 'number') {
      const handler = handlers[message.name];
      Promise.resolve()
        .then(() => {
          if (!handler) throw new Error(`no call ${message.name}`);
          return handler(...message.args);
        })
        .then((value) => answer(message.call, value),
              (error) => port.postMessage({answer: message.call, error: missionfixMessageOf(error)}));
    }
  };

  return {
    call(name, args = [], transfer = []) {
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
    // The other side is gone: every call still waiting fails.
    failWaiting(error) {
      const callers = Array.from(waiting.values());
      waiting.clear();
      for (const caller of callers) caller.reject(error);
    },
  };
}
