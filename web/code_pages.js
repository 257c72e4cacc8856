// @ts-check
// The ANSI code pages the page offers and their tables: Windows' own conversion to each page
// (WideCharToMultiByte with WC_NO_BEST_FIT_CHARS, as the Windows program converts names), kept
// in the repository as data (text/code_pages/) and put into the page by the build, packed
// (missionfixCodePageData, made by pack_code_pages.mjs, which says the packed form). So the
// page writes the same bytes in every browser. The pages themselves, missionfixCodePages, the
// build makes from their list (code_page_list.mjs) and puts after this script.
//
// A table has an entry for every character of the Basic Multilingual Plane: 0 when the page
// lacks it, a byte below 0x100, else the lead byte times 0x100 plus the trail byte.
'use strict';

// The code page a Windows in the browser's language would have, from the languages of
// missionfixCodePages (text/code_pages/README.md says how a tag meets them): the page that
// lists the tag's language with a part the tag holds (zh-tw for zh-Hant-TW), else the page that
// lists its language alone (zh), else the page that lists '*'.
/**
 * @param {string | null | undefined} language
 * @returns {number}
 */
function missionfixCodePageOfLanguage(language) {
  const tag = (language || '').toLowerCase();
  const base = tag.split('-')[0];
  /** @param {(language: string) => boolean} meets */
  const listing = (meets) => missionfixCodePages.find((page) => page.languages.some(meets));
  const page =
    listing((l) => l.startsWith(`${base}-`) && tag.includes(l.slice(base.length))) ||
    listing((l) => l === base) || listing((l) => l === '*');
  // The list holds one '*' (cmake/code_pages.cmake checks it).
  return /** @type {{codePage: number}} */ (page).codePage;
}

// The table of a page, unpacked from missionfixCodePageData (only the worker's script has it):
// a promise, as the browser decompresses in a stream.
/**
 * @param {number} codePage
 * @returns {Promise<Uint16Array>}
 */
async function missionfixCodePageTable(codePage) {
  const deflated = Uint8Array.from(atob(missionfixCodePageData[codePage]), (c) => c.charCodeAt(0));
  // The bytes are written into the decompressor by hand: WebKit refuses a Blob's own stream to
  // a worker started from a blob: address when the page is opened from the disk.
  const inflate = new DecompressionStream('deflate-raw');
  const writer = inflate.writable.getWriter();
  const [, , inflated] = await Promise.all([
    writer.write(deflated), writer.close(), new Response(inflate.readable).arrayBuffer()]);
  const packed = new Uint8Array(inflated);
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
