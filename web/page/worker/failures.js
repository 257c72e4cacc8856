// @ts-check
// How a run that failed outside the core's own run ends: in the line the program prints for that
// failure, and a kind the page explains it by. The core names the kinds of its own failures
// (web/core/web_entry.cpp: open, create, name-too-long, read, write, memory); here are the
// worker's: a sink that cannot make its output whole is a write error, as the program's failed
// write or close is; memory running out (an allocation the engine refused) is "Out of memory";
// anything else (an exception nobody caught, a promise rejected with nobody waiting, a trap of the
// core's while it resumes, a run the core lost without a word) is the page's own failure, worded
// by what the run was doing then: a read error while it waited for the mission's next piece, else
// a write error.

import {CallFailed, messageOf} from '../calls.js';

/** @typedef {import('../calls.js').RunFailure} RunFailure */
/** @typedef {'starting' | 'reading' | 'running' | 'writing' | 'closing' | 'answering' | 'idle'} Phase */

/** The page's own kind of failure: the page itself failed, not the mission or the browser. */
export const kPageFailure = 'page';

/**
 * Whether the error is the engine refusing memory: an ArrayBuffer or Blob it could not allocate,
 * or the core's heap it could not grow.
 * @param {unknown} error
 */
export function isOutOfMemory(error) {
  const message = error instanceof Error ? error.message : String(error);
  return /out of memory|allocation failed|cannot enlarge memory|could not allocate/i.test(message) ||
         (error instanceof RangeError && /array buffer|typed array/i.test(message));
}

/**
 * The run's failure for an error beyond the core's own, in the program's lines (`lines`, asked
 * of the core when it started).
 * @param {unknown} error
 * @param {Phase} phase  what the run was doing when it failed
 * @param {{read: string, write: string, memory: string}} lines
 * @returns {RunFailure}
 */
export function failureBeyondCore(error, phase, lines) {
  if (isOutOfMemory(error)) return {line: lines.memory, kind: 'memory'};
  return {line: phase === 'reading' ? lines.read : lines.write, kind: kPageFailure};
}

/**
 * An error that carries its run's failure to the page (calls.js sends it along).
 * @param {unknown} cause
 * @param {RunFailure} failure
 */
export function withFailure(cause, failure) {
  return new CallFailed(messageOf(cause), failure);
}
