// @ts-check
// The language of the page, as the user chose it: the select of the page, each language named in
// itself, preselected with the first of the browser's languages that the page speaks and
// remembered from one visit to the next where the browser keeps the page's storage
// (remembered.js), as the code page is (code_page_choice.js). Neither choice changes the other.
import {element} from './dom.js';
import {recall, remember} from './remembered.js';
import {languageOf} from './words/languages.js';

const kRemembered = 'missionfix.language';

/** @typedef {import('./words/languages.js').Language} Language */

export class LanguageChoice {
  /**
   * @param {HTMLSelectElement} select
   * @param {Language[]} languages  the page's, in the order the select offers them
   * @param {{preferred: readonly string[], storage: import('./remembered.js').PageStorage,
   *          chosen: (language: Language) => void}} options  `preferred`: the browser's
   *   languages, the first preferred first; `chosen`: once the user chose another
   */
  constructor(select, languages, {preferred, storage, chosen}) {
    this.select = select;
    this.languages = languages;
    for (const language of languages) {
      const option = element('option', '', language.name);
      option.value = language.tag;
      option.lang = language.tag;
      select.append(option);
    }
    const tags = languages.map((language) => language.tag);
    const kept = recall(storage, kRemembered);
    select.value = kept !== null && tags.includes(kept) ? kept : languageOf(preferred, tags);
    select.addEventListener('change', () => {
      remember(storage, kRemembered, select.value);
      chosen(this.language);
    });
  }

  /** The language chosen now. */
  get language() {
    return this.languages.find((language) => language.tag === this.select.value) ?? this.languages[0];
  }
}
