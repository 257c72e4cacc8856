// @ts-check
// The languages the page speaks: the one list of them, in the order its menu offers them, each
// with its BCP 47 tag (Intl's rules and formats and <html lang> take it), its name in itself
// (the menu's) and its messages (a module of its own beside this one, with every id of en.js).
// And the language a browser's languages choose.
import cs from './cs.js';
import de from './de.js';
import el from './el.js';
import en from './en.js';
import es from './es.js';
import fr from './fr.js';
import ja from './ja.js';
import ko from './ko.js';
import lt from './lt.js';
import pl from './pl.js';
import ru from './ru.js';
import tr from './tr.js';
import uk from './uk.js';
import zhHans from './zh-Hans.js';
import zhHant from './zh-Hant.js';

/** @typedef {{tag: string, name: string, messages: import('./words.js').Messages}} Language */

/** @type {Language[]} English first: the page's own, and the one of a browser it does not speak. */
export const kLanguages = [
  {tag: 'en', name: 'English', messages: en},
  {tag: 'pl', name: 'Polski', messages: pl},
  {tag: 'cs', name: 'Čeština', messages: cs},
  {tag: 'ru', name: 'Русский', messages: ru},
  {tag: 'uk', name: 'Українська', messages: uk},
  {tag: 'de', name: 'Deutsch', messages: de},
  {tag: 'fr', name: 'Français', messages: fr},
  {tag: 'es', name: 'Español', messages: es},
  {tag: 'el', name: 'Ελληνικά', messages: el},
  {tag: 'tr', name: 'Türkçe', messages: tr},
  {tag: 'lt', name: 'Lietuvių', messages: lt},
  {tag: 'ja', name: '日本語', messages: ja},
  {tag: 'zh-Hans', name: '简体中文', messages: zhHans},
  {tag: 'ko', name: '한국어', messages: ko},
  {tag: 'zh-Hant', name: '繁體中文', messages: zhHant},
];

// Chinese in the Traditional script where a tag names no script: Taiwan's, Hong Kong's and
// Macau's.
const kTraditionalRegions = ['tw', 'hk', 'mo'];

/**
 * The first of the browser's languages that the page speaks (navigator.languages): each tag
 * matched whole (without regard to case), else by its language alone (de for de-AT); a Chinese
 * tag by its script (zh-Hant-TW, zh-Hans-HK), else by its region (zh-TW, zh-HK and zh-MO
 * Traditional, any other Simplified). The first of `tags` where none is spoken.
 * @param {readonly string[]} preferred
 * @param {string[]} tags  the page's
 * @returns {string}
 */
export function languageOf(preferred, tags) {
  /** @param {string} tag */
  const spoken = (tag) => tags.find((own) => own.toLowerCase() === tag.toLowerCase());
  for (const tag of preferred) {
    const [language, ...rest] = tag.toLowerCase().split('-');
    const found = spoken(tag) ?? (language === 'zh' ? spoken(chineseOf(rest)) : spoken(language));
    if (found) return found;
  }
  return tags[0];
}

/**
 * The Chinese a tag's subtags after zh name.
 * @param {string[]} subtags  in lower case
 */
function chineseOf(subtags) {
  const script = subtags.find((subtag) => subtag === 'hans' || subtag === 'hant');
  if (script) return `zh-${script}`;
  return subtags.some((subtag) => kTraditionalRegions.includes(subtag)) ? 'zh-hant' : 'zh-hans';
}
