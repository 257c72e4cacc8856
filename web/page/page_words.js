// @ts-check
// The page's own texts, those of its HTML (page.html), in the language spoken: each element's
// data-words names the message of its text (or the messages of its sentences, one after the
// other, where it names several apart by blanks), data-words-label that of its accessible name,
// and an element of its own with data-part is put in the message's text where the message names
// it ({name} for <code data-part="name">). The build writes them in English (make_page.mjs); the
// page writes them again in the language chosen, whenever it changes.

/** @typedef {import('./words/words.js').Words} Words */

/** @type {WeakMap<HTMLElement, Record<string, HTMLElement>>} the parts of each element, as the page came */
const kParts = new WeakMap();

/**
 * @param {ParentNode} root
 * @param {Words} words
 */
export function drawPageWords(root, words) {
  for (const element of /** @type {NodeListOf<HTMLElement>} */ (root.querySelectorAll('[data-words]'))) {
    let parts = kParts.get(element);
    if (!parts) {
      parts = Object.fromEntries(Array.from(/** @type {NodeListOf<HTMLElement>} */ (element.querySelectorAll('[data-part]')),
                                            (part) => [part.dataset.part ?? '', part]));
      kParts.set(element, parts);
    }
    const ids = (element.dataset.words ?? '').split(' ');
    if (ids.length > 1) element.textContent = words.sentences(ids.map((id) => words.say(id)));
    else element.replaceChildren(...words.pieces(ids[0], parts));
  }
  for (const element of /** @type {NodeListOf<HTMLElement>} */ (root.querySelectorAll('[data-words-label]'))) {
    element.setAttribute('aria-label', words.say(element.dataset.wordsLabel ?? ''));
  }
}
