// @ts-check
// The ways missions come in: the file button, a drop on the page (files and folders), the folder
// picker (Chromium's, which gives a folder the page may write into) and the folder input
// (webkitdirectory, elsewhere). Each gives the session missions or a folder, in the code page
// chosen when they came. The hint under them says where a folder's files go: its message named
// (data-words), for the page's words to draw (page_words.js).
import {listEntry, listHandle, listInputFolder, writableFolder} from './folders.js';

/** @typedef {import('./session.js').Session} Session */

/**
 * @param {{files: HTMLInputElement, drop: HTMLElement, pickFolder: HTMLButtonElement,
 *          folderChoice: HTMLElement, folderFiles: HTMLInputElement, folderHint: HTMLElement}} elements
 * @param {Session} session
 * @param {{codePage: () => number}} options
 */
export function openWaysIn(elements, session, {codePage}) {
  const {files, drop, pickFolder, folderChoice, folderFiles, folderHint} = elements;
  /** @param {File[]} chosen */
  const take = (chosen) => session.add(chosen, {codePage: codePage()});
  /**
   * @param {string} name
   * @param {Promise<import('./folders.js').FolderListing>} listing
   * @param {Promise<FileSystemDirectoryHandle | null>} [target]
   */
  const takeFolder = (name, listing, target = Promise.resolve(null)) =>
    session.takeFolder(name, listing, target, codePage());

  files.addEventListener('change', () => {
    take(Array.from(files.files ?? []));
    files.value = '';
  });

  // The folder picker, where the browser has one that gives a folder to write into; else a
  // folder input, whose files are offered as downloads.
  // @ts-ignore: showDirectoryPicker is missing from TypeScript's types.
  if (typeof window.showDirectoryPicker === 'function') {
    pickFolder.hidden = false;
    folderHint.dataset.words = 'folder.hintWritable';
    folderHint.hidden = false;
  } else if ('webkitdirectory' in HTMLInputElement.prototype) {
    folderChoice.hidden = false;
    // Firefox asks whether to upload all the folder's files before it gives them.
    folderHint.dataset.words = ['folder.hintDownloads', 'folder.hintUpload'].join(' ');
    folderHint.hidden = false;
  }
  pickFolder.addEventListener('click', async () => {
    /** @type {FileSystemDirectoryHandle} */
    let handle;
    try {
      // @ts-ignore: as above.
      handle = await window.showDirectoryPicker({mode: 'readwrite'});
    } catch (error) {
      // Cancelled: nothing to take.
      return;
    }
    takeFolder(handle.name, listHandle(handle), writableFolder(handle));
  });
  folderFiles.addEventListener('change', () => {
    const chosen = Array.from(folderFiles.files ?? []);
    folderFiles.value = '';
    // A folder's files each have their path from it; a file picked in the folder chooser
    // (WebKitGTK's lets one be) has none.
    if (chosen.length > 0 && chosen.every((file) => !file.webkitRelativePath)) {
      session.takeNotFolder(chosen, {codePage: codePage()});
      return;
    }
    const {name, listing} = listInputFolder(chosen);
    if (name) takeFolder(name, Promise.resolve(listing));
  });

  // A drop: its files taken as missions, and its folders as folders, by the handle the browser
  // gives where it has one (Chromium), so that the page may ask to write into it, else by the
  // entry. The items are only there while the drop event runs: their handles and entries are
  // asked for at once.
  /** @param {DataTransfer} transfer */
  const takeDrop = (transfer) => {
    const items = Array.from(transfer.items || []).filter((item) => item.kind === 'file');
    const dropped = Array.from(transfer.files);
    if (items.length !== dropped.length) {
      take(dropped);
      return;
    }
    /** @type {File[]} */
    const chosen = [];
    dropped.forEach((file, i) => {
      const entry = 'webkitGetAsEntry' in items[i] ? items[i].webkitGetAsEntry() : null;
      if (!entry || !entry.isDirectory) {
        chosen.push(file);
        return;
      }
      const folderEntry = /** @type {FileSystemDirectoryEntry} */ (entry);
      // @ts-ignore: getAsFileSystemHandle is missing from TypeScript's types.
      const asked = items[i].getAsFileSystemHandle ? items[i].getAsFileSystemHandle() : null;
      if (!asked) {
        takeFolder(file.name, listEntry(folderEntry));
        return;
      }
      // The folder's handle where the browser gives one, else its entry after all.
      /** @type {Promise<FileSystemDirectoryHandle | null>} */
      const handle = asked.then((/** @type {FileSystemHandle | null} */ given) =>
        given && given.kind === 'directory' ? /** @type {FileSystemDirectoryHandle} */ (given) : null);
      takeFolder(file.name, handle.then((folder) => (folder ? listHandle(folder) : listEntry(folderEntry))),
                 handle.then((folder) => (folder ? writableFolder(folder) : null), () => null));
    });
    take(chosen);
  };

  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    if (event.dataTransfer) takeDrop(event.dataTransfer);
  });
  // A file dropped beside the zone is taken too, instead of the browser opening it.
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    if (!(event.target instanceof Node && drop.contains(event.target))) {
      event.preventDefault();
      if (event.dataTransfer) takeDrop(event.dataTransfer);
    }
  });
}
