// @ts-check
// The page's words in English, its own language: every message the page shows or tells, by id
// (words.js says the form). Every other language has these ids with the same placeholders, and
// the titles of the code pages besides (codePage.NUMBER), which in English are those of
// text/code_pages/code_pages.json. The program's own lines (OK!, FAIL: and its message), file
// names and code pages' numbers are never here: they are shown as they are.

/** @type {import('./words.js').Messages} */
export default {
  'size.mebibytes': '{size} MiB',
  // The mark between the names of a plain list, and two whole sentences one after the other.
  'list.separator': ', ',
  'text.sentences': '{said} {next}',

  // The page's own HTML (page.html): {name} and {mark} stand for its elements there.
  'page.about': 'Repairs a mission saved by the Skirlwade mission editor and draws its land. Nothing is uploaded: the missions are read and repaired here, in this browser, and the files come back as downloads, or, where the browser lets the page, are written into the missions\' folder.',
  'page.noScript': 'This page needs JavaScript, which runs only here, on this computer: turn it on for this page to repair missions.',
  'page.missions': 'Missions',
  'page.dropHere': 'Drop one mission or several here, or',
  'page.chooseHere': 'Choose one mission or several:',
  'page.chooseMissions': 'Choose missions…',
  'page.repairFolder': 'Repair a folder…',
  'page.chooseFolder': 'Choose a folder…',
  'page.codePage': 'Code page of mission names',
  'page.codePageHint': 'The repaired copy\'s {name} chunk holds the mission\'s file name without its extension, in this code page, as the program writes it on a Windows set to it; a character the code page lacks becomes {mark}.',
  'page.language': 'Language',
  'page.session': 'This session',
  'page.downloadAll': 'Download all as zip',
  'page.clear': 'Clear the list',
  'page.failuresOnly': 'Failures only',
  'page.folders': 'Folders of this session',
  'page.licence': 'missionfix {version}, free software under the MIT licence.',
  'page.limit': 'The page takes missions up to {size}; for larger ones, use the program.',
  'page.limitLater': 'The page takes missions up to a limit it tells once ready; for larger ones, use the program.',

  // The status line, the page's one live region.
  'status.loading': 'Loading…',
  'status.ready': 'Ready. Choose or drop missions.',
  'status.readyTouch': 'Ready. Choose missions.',
  'status.startFailed': 'The page could not start its repair code: {message}',
  'status.repairing': {count: 'toDo', one: 'Repairing {toDo} mission…', other: 'Repairing {toDo} missions…'},
  'status.repairingDone': {count: 'toDo', one: 'Repairing {toDo} mission ({done} of {all} done)…',
                           other: 'Repairing {toDo} missions ({done} of {all} done)…'},
  'status.done': {count: 'all', one: 'Done: {all} mission.', other: 'Done: {all} missions.'},
  // {results} is a list of the counts below; {named} a list of names.
  'status.doneNotRepaired': {count: 'all', one: 'Done: {all} mission: {results}. Not repaired: {named}.',
                             other: 'Done: {all} missions: {results}. Not repaired: {named}.'},
  'status.doneNotRepairedMore': {count: 'all',
                                 one: 'Done: {all} mission: {results}. Not repaired: {named} and {more} more; Failures only lists them all.',
                                 other: 'Done: {all} missions: {results}. Not repaired: {named} and {more} more; Failures only lists them all.'},
  'count.repaired': '{count} repaired',
  'count.failed': '{count} failed',
  'count.refused': '{count} refused',
  'status.reading': 'Repairing {name}: {read} of {size} read.',
  'status.zipping': 'Making the zip: {done} of {total} read.',
  'status.zipMade': {count: 'files', one: 'Zip made and given to your browser to save: {name}, {files} file, {size}.',
                     other: 'Zip made and given to your browser to save: {name}, {files} files, {size}.'},
  'status.zipFailed': 'The zip could not be made: {message}. Download the files one by one instead.',

  // The session's bar.
  'session.nothingRepaired': 'Nothing repaired yet.',
  'session.files': {count: 'files', one: {count: 'missions', one: '{files} file of {missions} repaired mission, {size}',
                                          other: '{files} file of {missions} repaired missions, {size}'},
                    other: {count: 'missions', one: '{files} files of {missions} repaired mission, {size}',
                            other: '{files} files of {missions} repaired missions, {size}'}},
  'session.noFailureSoFar': 'No mission has failed so far: {done} of {all} done.',
  'session.noFailure': {count: 'all', one: 'No mission failed: {all} mission is repaired.',
                        other: 'No mission failed: {all} missions are repaired.'},
  'list.all': 'Missions of this session',
  'list.failures': 'Missions of this session not repaired',

  // A mission's row.
  'row.waiting': 'waiting',
  'row.working': 'working',
  'row.reading': 'working: {read} of {size} read',
  'row.readingBar': 'Reading {name}',
  'row.readOf': '{read} of {size} read',
  'row.full': 'Not repaired here: the repaired files of this session ({held}) fill what the browser holds for the page ({limit}), and {name} needs {size} more. Download all, then Clear the list, and choose it again.',
  'row.refused': 'Not repaired here: {name} is over {limit} ({bytes} bytes, {size}), more than the page takes. Use the missionfix program for it.',
  'row.codePage': 'Name written in code page {title}.',
  'row.nameLost': 'The mission\'s name has characters that {title} lacks: the NAME chunk holds "?" for each. Code pages that hold the whole name: {titles}.',
  'row.nameLostEverywhere': 'The mission\'s name has characters that {title} lacks: the NAME chunk holds "?" for each. None of the code pages here holds the whole name; rename the mission to keep it.',
  'row.againCodePage': 'Code page',
  'row.again': 'Repair again',
  'row.againOf': 'Repair again: {name}',
  'row.written': 'Written into the folder {folder}: {copy}, {picture}.',
  'row.download': 'Download {name}',
  'row.landOf': 'Land of {name}',
  'row.landPicture': 'The land of {name}, 1920 by 696 pixels',
  'row.fullSize': 'Full size',
  'row.fullSizeOf': 'Full size: land of {name}',
  'row.showLand': 'Show land',
  'row.showLandOf': 'Show land of {name}',

  // What a failure means and what to do, by its kind (worker/failures.js, web_entry.cpp).
  'explain.unreadable': 'The browser could not read this file: it may be a folder, or a file that was moved, changed or removed after it was chosen. Choose the mission again.',
  'explain.notWhole': 'The file ends before a whole mission: it is cut short, or it is not a mission saved by the editor. Save it again in the editor, or choose the mission file itself.',
  // An output's name too long, by the output (the repaired copy, the picture) and the limit passed.
  'explain.copyNameTooLong': 'The mission\'s name is too long: its repaired copy would have a name of {units} characters, more than the {limit} a file system takes. Rename the mission shorter and choose it again.',
  'explain.pictureNameTooLong': 'The mission\'s name is too long: its picture would have a name of {units} characters, more than the {limit} a file system takes. Rename the mission shorter and choose it again.',
  'explain.copyNameTooLongSaved': 'The mission\'s name is too long: its repaired copy would have a name of {bytes} bytes of UTF-8 ({units} characters), more than the {limit} bytes a browser saves a download under. Rename the mission shorter and choose it again.',
  'explain.pictureNameTooLongSaved': 'The mission\'s name is too long: its picture would have a name of {bytes} bytes of UTF-8 ({units} characters), more than the {limit} bytes a browser saves a download under. Rename the mission shorter and choose it again.',
  'explain.cannotCreate': 'The page could not write this file into the folder: it may be open in another program, or a folder of that name may be there, or the browser no longer lets the page write there. Close it or move it away, and repair the folder again.',
  'explain.cannotWriteFolder': 'The browser did not let the page finish writing this mission\'s files into the folder: the disk may be full, or the browser no longer lets the page write there. Make room or give the page the folder again, and repair the folder again.',
  'explain.memory': 'The browser did not give the page the memory this mission needs. Close other tabs or clear the list, and try again; or use the missionfix program.',
  'explain.notHeld': 'The browser made this mission\'s files but would not hold them: it holds no more for this page. Download all and Clear the list to go on, then choose this mission again; or, where the page offers Repair a folder, repair its folder, which writes the files to disk.',
  'explain.page': 'The page itself failed on this mission. Reload the page and try again; if it fails again, use the missionfix program.',

  // The folders' notes.
  'folder.reading': 'Reading the folder {name}…',
  'folder.asking': 'Waiting for the browser\'s permission to write into the folder {name}…',
  'folder.failed': 'The folder {name} could not be read: {message}. Drop or choose its missions instead.',
  'folder.taken': {count: 'missions', one: 'Folder {name}: {missions} mission.', other: 'Folder {name}: {missions} missions.'},
  // {passed} is a list of the counts below.
  'folder.takenPassed': {count: 'missions', one: 'Folder {name}: {missions} mission; passed by: {passed}.',
                         other: 'Folder {name}: {missions} missions; passed by: {passed}.'},
  'folder.subfolders': {count: 'count', one: '{count} subfolder', other: '{count} subfolders'},
  'folder.made': {count: 'count', one: '{count} file the program made of another', other: '{count} files the program made of another'},
  'folder.written': 'Each repaired copy and picture is written into the folder, beside its mission, and offered as a download too.',
  'folder.downloads': 'The repaired copies and pictures are offered as downloads: this browser does not let the page write into a folder. Download all saves them in one zip.',
  'folder.hintWritable': 'Repair a folder writes each mission\'s repaired copy and picture into the folder, beside it, as the program does.',
  'folder.hintDownloads': 'This browser does not let the page write into a folder: a folder\'s repaired copies and pictures are offered as downloads.',
  'folder.hintUpload': 'The browser may ask whether to "upload" the folder\'s files: the page only reads them here, on this computer, and sends nothing anywhere.',
  'folder.notFolder': {count: 'count', one: '{count} file was given where a folder was asked for: {names} is taken as a mission.',
                       other: '{count} files were given where a folder was asked for: {names} are taken as missions.'},

  // Where the repaired files are kept, said before missions are chosen.
  'room.disk': 'The browser keeps the repaired files on this computer\'s disk while the page is open: a session holds as many as the disk has room for.',
  'room.memory': 'The browser keeps the repaired files in its memory: this session holds {room} more of them. Download all, then Clear the list, to make room.',

  // Missions an installed app was opened with.
  'launched.opened': {count: 'count', one: 'Opened from the file manager: {count} mission.', other: 'Opened from the file manager: {count} missions.'},
  'launched.allBeside': 'Each one\'s repaired copy and picture are written beside it, in the folder given to the page, and offered as downloads too.',
  'launched.someBeside': 'The repaired copies and pictures of {beside} of them are written beside them, in a folder given to the page, and offered as downloads too; the others\' are offered as downloads.',
  'launched.noneBeside': 'Their repaired copies and pictures are offered as downloads: the page writes beside missions only in a folder given to it through Repair a folder, while the list holds that folder\'s missions.',
  'launched.unread': 'The browser could not read: {names}.',

  // The site form's notes (web/site/main.js).
  'site.plainHttp': 'Served over plain http: a browser keeps the page for use without a network and installs it only from an https address, or from this computer (localhost).',
  'site.notKept': 'This browser did not keep the page for use without a network: {message}.',
  'site.kept': 'missionfix is kept in this browser: this address now opens without a network.',
  'site.newRelease': 'A new release of missionfix is ready: it opens the next time missionfix is opened, or now (the page reloads, and the list is cleared).',
  'site.useRelease': 'Use the new release',
  'site.install': 'Install missionfix',
  'site.installed': 'missionfix is installed: open it from your apps, and open missions with it from the file manager ("Open with").',
};
