// @ts-check
// The missions read for the worker: each run's File as a byte stream, read into the buffers the
// worker lends for each piece its core asks (worker/main.js says why the page reads, not the
// worker), in the order asked, end to end, and given back. A run's reads go to the run's own
// reading: a read of a run no longer read (cleared, or ended with reads asked ahead) fails, and
// the stream of a run that has ended is let go once its reads are answered.
import {Transfer} from './calls.js';

/**
 * A mission being read for one run: its stream's reader, what is left of the chunk it gave last
 * (a default reader's), whether it has ended, the reads answered in the order asked (chain), the
 * bytes asked and read, why the stream could not be made or read.
 * @typedef {object} Reading
 * @property {ReadableStreamBYOBReader | ReadableStreamDefaultReader<Uint8Array> | null} reader
 * @property {boolean} byob
 * @property {Uint8Array | null} leftover
 * @property {boolean} done
 * @property {Promise<unknown>} chain
 * @property {number} asked
 * @property {number} read
 * @property {unknown} failure  why the File could not be read
 * @property {string | null} failed  the same in words, or that the file ended before its size
 * @property {(read: number) => void} onRead
 */

export class Readings {
  constructor() {
    /** @type {Map<number, Reading & {size: number}>} */
    this.runs = new Map();
  }

  /**
   * The run's reading of `file`, of `size` bytes when chosen; `onRead` hears the bytes read so
   * far after each read.
   * @param {number} run
   * @param {Blob} file
   * @param {number} size
   * @param {(read: number) => void} onRead
   */
  open(run, file, size, onRead) {
    /** @type {Reading & {size: number}} */
    const reading = {reader: null, byob: false, leftover: null, done: false, chain: Promise.resolve(),
                     asked: 0, read: 0, failure: null, failed: null, onRead, size};
    try {
      const stream = file.stream();
      try {
        reading.reader = stream.getReader({mode: 'byob'});
        reading.byob = true;
      } catch (error) {
        reading.reader = stream.getReader();
      }
    } catch (error) {
      reading.failure = error;
    }
    this.runs.set(run, reading);
    return reading;
  }

  /**
   * The run's reading ends: later reads of it fail, and its stream is let go once the reads
   * asked are answered.
   * @param {number} run
   */
  close(run) {
    const reading = this.runs.get(run);
    if (!reading) return;
    this.runs.delete(run);
    reading.chain.then(() => {
      if (reading.reader && !reading.done) reading.reader.cancel().catch(() => {});
    });
  }

  closeAll() {
    for (const run of Array.from(this.runs.keys())) this.close(run);
  }

  /**
   * The worker's read of a mission, answered with the buffer filled and given back.
   * @param {{run: number, offset: number, length: number, buffer: ArrayBuffer}} read
   */
  serve({run, offset, length, buffer}) {
    const reading = this.runs.get(run);
    if (!reading) throw new Error(`no mission is read as run ${run}`);
    if (offset !== reading.asked) throw new Error(`a read out of order, at ${offset}`);
    reading.asked = offset + length;
    const answered = reading.chain.then(async () => {
      try {
        const filled = await fill(reading, buffer, length);
        reading.read += filled.filled;
        // The file ends before the size it had when chosen: it changed since.
        if (filled.filled < length) reading.failed = 'the file ended before its size';
        reading.onRead(reading.read);
        return new Transfer({buffer: filled.buffer, length: filled.filled}, [filled.buffer]);
      } catch (error) {
        reading.failed = String(error);
        throw error;
      }
    });
    reading.chain = answered.catch(() => {});
    return answered;
  }
}

/**
 * Fills `length` bytes of buffer from the stream's next bytes; answers the buffer (a BYOB read
 * hands over the one it is given and gives it back) and how much of it was filled, less only at
 * the end.
 * @param {Reading} reading
 * @param {ArrayBuffer} buffer
 * @param {number} length
 * @returns {Promise<{buffer: ArrayBuffer, filled: number}>}
 */
async function fill(reading, buffer, length) {
  if (reading.failure) throw reading.failure;
  let filled = 0;
  if (reading.byob) {
    const reader = /** @type {ReadableStreamBYOBReader} */ (reading.reader);
    while (filled < length && !reading.done) {
      const {value, done} = await reader.read(new Uint8Array(buffer, filled, length - filled));
      // The buffer read into, handed back: the File's bytes are never shared memory.
      buffer = value ? /** @type {ArrayBuffer} */ (value.buffer) : new ArrayBuffer(buffer.byteLength);
      filled += value ? value.byteLength : 0;
      reading.done = done;
    }
    return {buffer, filled};
  }
  const reader = /** @type {ReadableStreamDefaultReader<Uint8Array>} */ (reading.reader);
  const into = new Uint8Array(buffer, 0, length);
  while (filled < length) {
    if (!reading.leftover || reading.leftover.length === 0) {
      if (reading.done) break;
      const {value, done} = await reader.read();
      reading.done = done;
      reading.leftover = value || null;
      continue;
    }
    const n = Math.min(length - filled, reading.leftover.length);
    into.set(reading.leftover.subarray(0, n), filled);
    reading.leftover = reading.leftover.subarray(n);
    filled += n;
  }
  return {buffer, filled};
}
