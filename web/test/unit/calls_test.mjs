// @ts-check
// The calls between the page and its worker (web/page/calls.js), over a MessageChannel in node:
// each answer reaches the call that asked and no other, whatever order they come in; errors and
// the run failures they carry cross over; buffers move; a side that says it failed fails every
// call waiting on it and every call after.
//
//   node --test web/test/unit/
import assert from 'node:assert/strict';
import {afterEach, describe, test} from 'node:test';
import {CallFailed, Transfer, callsOver, failureOf} from '../../page/calls.js';

/** @type {MessagePort[]} */
const ports = [];
afterEach(() => {
  for (const port of ports.splice(0)) port.close();
});

/**
 * Two sides over one channel, with the handlers of each.
 * @param {Record<string, (...args: any[]) => unknown>} pageHandlers
 * @param {Record<string, (...args: any[]) => unknown>} workerHandlers
 * @param {{onFailed?: (report: any) => void}} [pageOptions]
 */
function sides(pageHandlers, workerHandlers, pageOptions) {
  const {port1, port2} = new MessageChannel();
  ports.push(port1, port2);
  return {page: callsOver(port1, pageHandlers, pageOptions), worker: callsOver(port2, workerHandlers)};
}

/** A promise and its resolution, for answers the test holds. */
function held() {
  /** @type {(value: unknown) => void} */
  let resolve = () => {};
  const promise = new Promise((done) => (resolve = done));
  return {promise, resolve};
}

describe('calls between the page and its worker', () => {
  test('each answer reaches its own call, whatever the order of the answers', async () => {
    const answers = [held(), held(), held()];
    const {page} = sides({}, {slow: (/** @type {number} */ n) => answers[n].promise});
    const calls = [0, 1, 2].map((n) => page.call('slow', [n]));
    answers[2].resolve('third');
    answers[0].resolve('first');
    answers[1].resolve('second');
    assert.deepEqual(await Promise.all(calls), ['first', 'second', 'third']);
  });

  test('both sides call each other at once: a call made while answering one', async () => {
    /** @type {import('../../page/calls.js').Calls} */
    let back;
    const channel = sides({read: (/** @type {number} */ offset) => `bytes from ${offset}`},
                          {repair: async () => [await back.call('read', [0]), await back.call('read', [4])]});
    back = channel.worker;
    assert.deepEqual(await channel.page.call('repair'), ['bytes from 0', 'bytes from 4']);
  });

  test('an answer for a call no longer waited for is dropped: the next call gets its own', async () => {
    const late = held();
    const {page} = sides({}, {first: () => late.promise, second: () => 'second'});
    const first = page.call('first');
    page.failWaiting(new Error('the worker was ended'));
    await assert.rejects(first, /the worker was ended/);
    await assert.rejects(page.call('second'), /the worker was ended/, 'and the calls after it fail too');
  });

  test('a handler\'s error crosses over with its message and the run\'s failure it carries', async () => {
    const {page} = sides({}, {
      plain: () => {
        throw new Error('no such mission');
      },
      failing: async () => {
        throw new CallFailed('the sink could not close', {line: 'FAIL:Stream write error', kind: 'write'});
      },
    });
    await assert.rejects(page.call('plain'), (error) => {
      assert.ok(error instanceof CallFailed);
      assert.equal(error.message, 'no such mission');
      assert.equal(failureOf(error), null);
      return true;
    });
    await assert.rejects(page.call('failing'), (error) => {
      assert.deepEqual(failureOf(error), {line: 'FAIL:Stream write error', kind: 'write'});
      return true;
    });
    await assert.rejects(page.call('missing'), /no call missing/);
  });

  test('buffers move both ways, not copied', async () => {
    const {page} = sides({}, {
      fill: (/** @type {ArrayBuffer} */ buffer) => {
        new Uint8Array(buffer).fill(7);
        return new Transfer({buffer}, [buffer]);
      },
    });
    const buffer = new ArrayBuffer(16);
    const answer = page.call('fill', [buffer], [buffer]);
    assert.equal(buffer.byteLength, 0, 'the page\'s buffer is the worker\'s now');
    const {buffer: back} = await answer;
    assert.deepEqual(new Uint8Array(back), new Uint8Array(16).fill(7));
  });

  test('an answer that cannot be sent answers its error instead', async () => {
    const {page} = sides({}, {uncloneable: () => ({callback: () => {}})});
    await assert.rejects(page.call('uncloneable'), CallFailed);
  });

  test('a side that says it failed fails every call waiting on it, and every one after', async () => {
    /** @type {any[]} */
    const heard = [];
    const never = held();
    const channel = sides({}, {hang: () => never.promise}, {onFailed: (report) => heard.push(report)});
    const waiting = [channel.page.call('hang'), channel.page.call('hang')];
    const report = {message: 'null function', failure: {line: 'FAIL:Stream read error', kind: 'page'}};
    channel.worker.tellFailed(report);
    for (const call of waiting) {
      await assert.rejects(call, (error) => {
        assert.equal(/** @type {Error} */ (error).message, 'null function');
        assert.deepEqual(failureOf(error), {line: 'FAIL:Stream read error', kind: 'page'});
        return true;
      });
    }
    assert.deepEqual(heard, [report]);
    await assert.rejects(channel.page.call('hang'), /null function/);
  });
});
