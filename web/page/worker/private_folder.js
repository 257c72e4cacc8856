// @ts-check
// The page's own files in the origin's private file system, where the browser gives the worker
// one with synchronous access (Firefox; Chromium from a web server): a folder of its own under
// missionfix-pages/, named by the page and locked (Web Locks) while the page is open, so that a
// page opened later removes it only once this one is gone. A new worker removes the folders of
// pages no longer open, and empties the page's own when no row holds its files (after Clear),
// all but the files of the runs the page offered for saving, which the browser may still be
// saving (they go with the page).

const kPagesFolder = 'missionfix-pages';

/**
 * The page's folder, made anew, and the folders of pages no longer open removed; null where the
 * browser gives this worker no private file system, or no synchronous access to it.
 * @param {string} name
 * @param {boolean} emptied  whether the page's own folder is emptied first
 * @param {number[]} kept  the runs whose files stay when it is
 * @returns {Promise<FileSystemDirectoryHandle | null>}
 */
export async function openPrivateFolder(name, emptied, kept) {
  // @ts-ignore: the worker's synchronous access is missing from TypeScript's DOM types.
  if (typeof FileSystemSyncAccessHandle === 'undefined' || !navigator.storage ||
      !navigator.storage.getDirectory) {
    return null;
  }
  let root;
  try {
    root = await (await navigator.storage.getDirectory()).getDirectoryHandle(kPagesFolder, {create: true});
  } catch (error) {
    // Chromium refuses it to a page opened from the disk (SecurityError).
    return null;
  }
  await removeFoldersOfClosedPages(root, name);
  const own = await root.getDirectoryHandle(name, {create: true});
  if (emptied) await removeAllBut(own, kept);
  return own;
}

/**
 * @param {FileSystemDirectoryHandle} folder
 * @param {number[]} kept
 */
async function removeAllBut(folder, kept) {
  const keep = new Set(kept.flatMap(privateNames));
  /** @type {string[]} */
  const names = [];
  // @ts-ignore: the folder handle is an async iterable of its entries' names.
  for await (const name of folder.keys()) {
    if (!keep.has(name)) names.push(name);
  }
  await Promise.all(names.map((name) => removeWhenFree(folder, name)));
}

/** The name of the lock a page holds for its folder while it is open. @param {string} folder */
export function lockOfFolder(folder) {
  return `missionfix-page-${folder}`;
}

/**
 * @param {FileSystemDirectoryHandle} root
 * @param {string} own
 */
async function removeFoldersOfClosedPages(root, own) {
  if (!navigator.locks) return;
  // @ts-ignore: the folder handle is an async iterable of its entries' names.
  for await (const name of root.keys()) {
    if (name === own) continue;
    await navigator.locks.request(lockOfFolder(name), {ifAvailable: true}, async (lock) => {
      if (lock) await removeWhenFree(root, name);
    });
  }
}

/**
 * Removes an entry of the folder, retrying for a while: the worker ended at Clear may still hold
 * a file of it open.
 * @param {FileSystemDirectoryHandle} folder
 * @param {string} name
 */
export async function removeWhenFree(folder, name) {
  for (let attempt = 0; ; ++attempt) {
    try {
      await folder.removeEntry(name, {recursive: true});
      return;
    } catch (error) {
      if (/** @type {Error} */ (error).name === 'NotFoundError' || attempt >= 50) return;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

/** The page's own files of a run. @param {number} run */
export function privateNames(run) {
  return [`${run}._copy`, `${run}.bmp`];
}
