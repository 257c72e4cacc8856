// @ts-check
// The code page of mission names, as the user chose it: the select of the page, preselected with
// the code page of the browser's language and remembered from one visit to the next where the
// browser keeps the page's storage (remembered.js). Its options are titled in the language of
// the page, which never changes the code page chosen.
import {element} from './dom.js';
import {recall, remember} from './remembered.js';

const kRemembered = 'missionfix.codePage';

/** @typedef {import('./words/words.js').Words} Words */

export class CodePageChoice {
  /**
   * @param {HTMLSelectElement} select
   * @param {import('./code_pages.js').CodePages} codePages
   * @param {{language: string, storage: import('./remembered.js').PageStorage, words: Words}} options
   *   `language`: the browser's, whose Windows' code page is preselected
   */
  constructor(select, codePages, {language, storage, words}) {
    this.select = select;
    this.codePages = codePages;
    this.words = words;
    for (const page of codePages.pages) {
      const option = element('option');
      option.value = String(page.codePage);
      select.append(option);
    }
    this.draw();
    const kept = Number(recall(storage, kRemembered));
    select.value = String(codePages.has(kept) ? kept : codePages.ofLanguage(language));
    select.addEventListener('change', () => remember(storage, kRemembered, select.value));
  }

  /** The options' titles, in the language spoken. */
  draw() {
    this.codePages.pages.forEach((page, i) => {
      this.select.options[i].textContent = this.words.codePageTitle(page);
    });
  }

  /** The code page chosen now. */
  get codePage() {
    return Number(this.select.value);
  }
}
