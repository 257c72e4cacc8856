// @ts-check
// The code-page tables in the worker: Windows' own conversion to each page the page offers
// (WideCharToMultiByte with WC_NO_BEST_FIT_CHARS, as the Windows program converts names), kept
// in the repository as data (text/code_pages/) and put into the worker's script by the build,
// packed (web/build/pack_code_pages.mjs says the form). So the page writes the same bytes in
// every browser.
//
// A table has an entry for every character of the Basic Multilingual Plane: 0 when the page
// lacks it, a byte below 0x100, else the lead byte times 0x100 plus the trail byte.

/**
 * A page's table unpacked from its packed form (base64 of raw DEFLATE): a promise, as the
 * browser decompresses in a stream.
 * @param {string} packed
 * @returns {Promise<Uint16Array>}
 */
export async function unpackCodePageTable(packed) {
  const deflated = Uint8Array.from(atob(packed), (c) => c.charCodeAt(0));
  // The bytes are written into the decompressor by hand: WebKit refuses a Blob's own stream to
  // a worker started from a blob: address when the page is opened from the disk.
  const inflate = new DecompressionStream('deflate-raw');
  const writer = inflate.writable.getWriter();
  const [, , inflated] = await Promise.all([
    writer.write(deflated), writer.close(), new Response(inflate.readable).arrayBuffer()]);
  return tableOfRuns(new Uint8Array(inflated));
}

/**
 * The table of a page's runs: their count, then each run's bytes step, code point step (zigzag)
 * and count less one, as unsigned LEB128.
 * @param {Uint8Array} packed
 */
function tableOfRuns(packed) {
  let at = 0;
  const next = () => {
    let value = 0;
    for (let scale = 1; ; scale *= 0x80) {
      const byte = packed[at++];
      value += (byte & 0x7f) * scale;
      if (byte < 0x80) return value;
    }
  };
  const table = new Uint16Array(0x10000);
  let bytes = 0;
  let codePoint = 0;
  for (let runs = next(); runs > 0; --runs) {
    bytes += next();
    const step = next();
    codePoint += step % 2 === 0 ? step / 2 : -(step + 1) / 2;
    const count = next() + 1;
    for (let i = 0; i < count; ++i) table[codePoint + i] = bytes + i;
    bytes += count;
    codePoint += count;
  }
  return table;
}
