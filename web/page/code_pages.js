// @ts-check
// The ANSI code pages the page offers (their one list, text/code_pages/code_pages.json, which the
// build hands to the page's script): their titles (English there; the page's words hold them in
// the other languages), and the page a Windows in the browser's language would have.

/** @typedef {{codePage: number, title: string, languages: string[]}} CodePage */

export class CodePages {
  /** @param {CodePage[]} pages  in the order the page offers them */
  constructor(pages) {
    this.pages = pages;
  }

  /** @param {number} codePage */
  has(codePage) {
    return this.pages.some((page) => page.codePage === codePage);
  }

  /**
   * The code page's title in the language of `words`.
   * @param {number} codePage
   * @param {import('./words/words.js').Words} words
   */
  titleOf(codePage, words) {
    const page = this.pages.find((p) => p.codePage === codePage);
    return page ? words.codePageTitle(page) : String(codePage);
  }

  numbers() {
    return this.pages.map((page) => page.codePage);
  }

  /**
   * The code page of a browser's language, from the languages each page lists
   * (text/code_pages/README.md says how a tag meets them): the page that lists the tag's language with a
   * part the tag holds (zh-tw for zh-Hant-TW), else the page that lists its language alone (zh),
   * else the page that lists '*'.
   * @param {string | null | undefined} language
   * @returns {number}
   */
  ofLanguage(language) {
    const tag = (language || '').toLowerCase();
    const base = tag.split('-')[0];
    /** @param {(language: string) => boolean} meets */
    const listing = (meets) => this.pages.find((page) => page.languages.some(meets));
    const page =
      listing((l) => l.startsWith(`${base}-`) && tag.includes(l.slice(base.length))) ||
      listing((l) => l === base) || listing((l) => l === '*');
    // The list holds one '*' (the build checks it).
    return /** @type {CodePage} */ (page).codePage;
  }
}
