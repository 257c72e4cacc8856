// @ts-check
// How the worker words a failure beyond the core's own (web/page/worker/failures.js): in the
// line the program prints for it, by what the run was doing, and memory refused as the program's
// "Out of memory".
//
//   node --test web/test/unit/
import assert from 'node:assert/strict';
import {test} from 'node:test';
import {failureBeyondCore, isOutOfMemory, kPageFailure} from '../../page/worker/failures.js';

const lines = {read: 'FAIL:Stream read error', write: 'FAIL:Stream write error', memory: 'FAIL:Out of memory'};

test('a failure beyond the core is worded by what the run was doing', () => {
  /** @type {[unknown, import('../../page/worker/failures.js').Phase, {line: string, kind: string}][]} */
  const cases = [
    [new Error('null function or function signature mismatch'), 'reading', {line: lines.read, kind: kPageFailure}],
    [new TypeError('x is not a function'), 'running', {line: lines.write, kind: kPageFailure}],
    [new Error('the stream was closed'), 'writing', {line: lines.write, kind: kPageFailure}],
    [new Error('DataCloneError'), 'answering', {line: lines.write, kind: kPageFailure}],
    [new RangeError('Array buffer allocation failed'), 'reading', {line: lines.memory, kind: 'memory'}],
    [new Error('Aborted(Cannot enlarge memory arrays)'), 'running', {line: lines.memory, kind: 'memory'}],
    ['out of memory', 'writing', {line: lines.memory, kind: 'memory'}],
  ];
  for (const [error, phase, failure] of cases) {
    assert.deepEqual(failureBeyondCore(error, phase, lines), failure, `${error} while ${phase}`);
  }
});

test('memory refused is told apart from other range errors', () => {
  assert.equal(isOutOfMemory(new RangeError('Invalid typed array length: -1')), true);
  assert.equal(isOutOfMemory(new RangeError('Maximum call stack size exceeded')), false);
  assert.equal(isOutOfMemory(new Error('memory access out of bounds')), false);
});
