// @ts-check
// What the page remembers of its user's choices from one visit to the next (the code page, the
// language), in the page's storage where the browser keeps it: a private window, or a file://
// page in some browsers, refuses it, and then nothing is remembered.

/** @typedef {Pick<Storage, 'getItem' | 'setItem'> | null} PageStorage */

/**
 * The value kept under `key`, or null.
 * @param {PageStorage} storage
 * @param {string} key
 */
export function recall(storage, key) {
  try {
    return storage?.getItem(key) ?? null;
  } catch (error) {
    return null;
  }
}

/**
 * @param {PageStorage} storage
 * @param {string} key
 * @param {string} value
 */
export function remember(storage, key, value) {
  try {
    storage?.setItem(key, value);
  } catch (error) {
    // Not remembered, then.
  }
}
