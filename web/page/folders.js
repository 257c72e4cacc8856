// @ts-check
// Folders as the browser gives them, listed as far as the page looks: their files, in the order
// of their names, and how many folders they hold (not entered). A folder picked or dropped comes
// as a handle (the File System Access API: Chromium), which may let the page write into it once
// the browser says so; a folder dropped elsewhere as an entry (webkitGetAsEntry); a folder chosen
// through a folder input (webkitdirectory) as its files, its subfolders' with them.

/**
 * What a folder holds, as far as the page looks: its files and how many folders it holds.
 * @typedef {{files: File[], folders: number}} FolderListing
 */

/**
 * A folder handle's files and folders.
 * @param {FileSystemDirectoryHandle} handle
 * @returns {Promise<FolderListing>}
 */
export async function listHandle(handle) {
  /** @type {File[]} */
  const files = [];
  let folders = 0;
  // @ts-ignore: a folder's handle is an async iterable of its entries.
  for await (const entry of handle.values()) {
    if (entry.kind === 'file') files.push(await entry.getFile());
    else ++folders;
  }
  return {files: byName(files), folders};
}

/**
 * A folder entry's files and folders, read in the batches the browser gives until it gives none.
 * @param {FileSystemDirectoryEntry} entry
 * @returns {Promise<FolderListing>}
 */
export async function listEntry(entry) {
  const reader = entry.createReader();
  /** @type {File[]} */
  const files = [];
  let folders = 0;
  for (;;) {
    /** @type {FileSystemEntry[]} */
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) break;
    for (const item of batch) {
      if (item.isFile) {
        const fileEntry = /** @type {FileSystemFileEntry} */ (item);
        files.push(await new Promise((resolve, reject) => fileEntry.file(resolve, reject)));
      } else {
        ++folders;
      }
    }
  }
  return {files: byName(files), folders};
}

/**
 * A folder input's files, which hold its subfolders' files too, each with its path from the
 * folder chosen: the folder's own and the names of its subfolders.
 * @param {File[]} chosen
 * @returns {{name: string, listing: FolderListing}}
 */
export function listInputFolder(chosen) {
  /** @type {File[]} */
  const files = [];
  const folders = new Set();
  let name = '';
  for (const file of chosen) {
    const parts = (file.webkitRelativePath || file.name).split('/');
    name = parts[0];
    if (parts.length <= 2) files.push(file);
    else folders.add(parts[1]);
  }
  return {name, listing: {files: byName(files), folders: folders.size}};
}

/** @param {File[]} files */
function byName(files) {
  return files.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

/**
 * The folder handle, once the browser says the page may write into it (it may ask the user);
 * null for any answer but yes.
 * @param {FileSystemDirectoryHandle} handle
 * @returns {Promise<FileSystemDirectoryHandle | null>}
 */
export async function writableFolder(handle) {
  const asked = {mode: 'readwrite'};
  try {
    // @ts-ignore: the permission calls of folder handles are missing from TypeScript's types.
    if (await handle.queryPermission(asked) === 'granted') return handle;
    // @ts-ignore: as above.
    return await handle.requestPermission(asked) === 'granted' ? handle : null;
  } catch (error) {
    return null;
  }
}
