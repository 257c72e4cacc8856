// @ts-check
// The code page of mission names, as the user chose it: the select of the page, preselected with
// the code page of the browser's language and remembered from one visit to the next where the
// browser keeps the page's storage.
import {element} from './dom.js';

const kRemembered = 'missionfix.codePage';

export class CodePageChoice {
  /**
   * @param {HTMLSelectElement} select
   * @param {import('./code_pages.js').CodePages} codePages
   * @param {{language: string, storage: Pick<Storage, 'getItem' | 'setItem'> | null}} options
   */
  constructor(select, codePages, {language, storage}) {
    this.select = select;
    for (const page of codePages.pages) {
      const option = element('option', '', page.title);
      option.value = String(page.codePage);
      select.append(option);
    }
    select.value = String(remembered(codePages, storage) ?? codePages.ofLanguage(language));
    select.addEventListener('change', () => {
      try {
        storage?.setItem(kRemembered, select.value);
      } catch (error) {
        // Not remembered, then.
      }
    });
  }

  /** The code page chosen now. */
  get codePage() {
    return Number(this.select.value);
  }
}

/**
 * @param {import('./code_pages.js').CodePages} codePages
 * @param {Pick<Storage, 'getItem'> | null} storage
 */
function remembered(codePages, storage) {
  try {
    const kept = Number(storage?.getItem(kRemembered));
    if (codePages.has(kept)) return kept;
  } catch (error) {
    // Storage may be refused (a private window, a file:// page in some browsers).
  }
  return null;
}
