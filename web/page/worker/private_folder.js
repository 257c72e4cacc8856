// @ts-check
// The page's own files in the origin's private file system, where the browser gives the worker
// one with synchronous access (Firefox; Chromium from a web server): a folder of its own under
// missionfix-pages/, named by the page and locked (Web Locks) while the page is open, so that a
// page opened later removes it only once this one is gone. A new worker removes the folders of
// pages no longer open, and empties the page's own when no row holds its files (after Clear).

const kPagesFolder = 'missionfix-pages';

/**
 * The page's folder, made anew, and the folders of pages no longer open removed; null where the
 * browser gives this worker no private file system, or no synchronous access to it.
 * @param {string} name
 * @param {boolean} emptied  whether the page's own folder is emptied first
 * @returns {Promise<FileSystemDirectoryHandle | null>}
 */
export async function openPrivateFolder(name, emptied) {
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
  if (emptied) await removeWhenFree(root, name);
  return root.getDirectoryHandle(name, {create: true});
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
