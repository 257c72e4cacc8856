// @ts-check
// The page's reading of a mission for its worker (web/page/reading.js), on node's Blobs: pieces
// asked end to end come back as the file's bytes, into the buffer lent, whatever their sizes and
// whichever kind of reader the stream gives; a read out of order, or of a run no longer read,
// fails; a file that ends before its size, or cannot be read, is said so.
//
//   node --test web/test/unit/
import assert from 'node:assert/strict';
import {describe, test} from 'node:test';
import {Readings} from '../../page/reading.js';

/** @param {number} length */
function lopsided(length) {
  return Uint8Array.from({length}, (_, i) => (i * 31 + (i >> 8)) & 0xff);
}

// A Blob whose stream is not a byte stream: its reader is the default one, with chunks of its
// own size, as some engines give.
class ChunkedBlob extends Blob {
  stream() {
    const whole = this;
    let at = 0;
    return new ReadableStream({
      async pull(controller) {
        if (at >= whole.size) return controller.close();
        controller.enqueue(new Uint8Array(await whole.slice(at, at + 7).arrayBuffer()));
        at += 7;
      },
    });
  }
}

/**
 * Reads `blob` as the worker asks: pieces of `piece` bytes, all asked before the first is
 * answered.
 * @param {Blob} blob
 * @param {number} size  the size the file had when chosen
 * @param {number} piece
 */
async function readAll(blob, size, piece) {
  const readings = new Readings();
  /** @type {number[]} */
  const told = [];
  const reading = readings.open(1, blob, size, (read) => told.push(read));
  const asked = [];
  for (let offset = 0; offset < size; offset += piece) {
    const length = Math.min(piece, size - offset);
    asked.push(readings.serve({run: 1, offset, length, buffer: new ArrayBuffer(length)}));
  }
  const pieces = await Promise.all(asked);
  const bytes = pieces.flatMap((answer) => {
    const {buffer, length} = /** @type {{buffer: ArrayBuffer, length: number}} */ (answer.value);
    return Array.from(new Uint8Array(buffer, 0, length));
  });
  readings.close(1);
  return {bytes: Uint8Array.from(bytes), reading, told};
}

describe('a mission read for the worker', () => {
  const bytes = lopsided(1000);
  for (const [kind, blob] of [['a byte stream', new Blob([bytes])], ['a stream of chunks', new ChunkedBlob([bytes])]]) {
    for (const piece of [1, 3, 7, 64, 1000]) {
      test(`from ${kind}, in pieces of ${piece}`, async () => {
        const {bytes: read, reading, told} = await readAll(/** @type {Blob} */ (blob), 1000, piece);
        assert.deepEqual(read, bytes);
        assert.equal(reading.failed, null);
        assert.equal(told.at(-1), 1000, 'the last read tells the whole file read');
      });
    }
  }

  test('a file that ends before its size gives what it has, and says so', async () => {
    const {bytes: read, reading} = await readAll(new Blob([lopsided(10)]), 16, 4);
    assert.deepEqual(read, lopsided(10));
    assert.equal(reading.failed, 'the file ended before its size');
  });

  test('a file that cannot be read fails its read, and says why', async () => {
    class Gone extends Blob {
      stream() {
        return new ReadableStream({pull: (controller) => controller.error(new Error('NotReadableError'))});
      }
    }
    const readings = new Readings();
    const reading = readings.open(1, new Gone(['x']), 1, () => {});
    await assert.rejects(readings.serve({run: 1, offset: 0, length: 1, buffer: new ArrayBuffer(1)}), /NotReadableError/);
    assert.match(String(reading.failed), /NotReadableError/);
  });

  test('a read out of order, or of a run no longer read, fails', () => {
    const readings = new Readings();
    readings.open(1, new Blob([lopsided(10)]), 10, () => {});
    assert.throws(() => readings.serve({run: 1, offset: 4, length: 4, buffer: new ArrayBuffer(4)}), /out of order, at 4/);
    readings.close(1);
    assert.throws(() => readings.serve({run: 1, offset: 0, length: 4, buffer: new ArrayBuffer(4)}), /no mission is read as run 1/);
    assert.throws(() => readings.serve({run: 2, offset: 0, length: 4, buffer: new ArrayBuffer(4)}), /run 2/);
  });
});
