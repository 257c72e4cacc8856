// @ts-check
// The page's zip writer (web/page/zip.js) on a zip past 4 GiB, made where the page makes it, in
// Chromium, and read by unzip and Python's zipfile (zip_readers.mjs): its sizes, offsets and
// directory in the ZIP64 form. make test-web runs it; the rest of the writer's tests run in node
// (unit/zip_test.mjs, make test).
//
//   node --test web/test/zip_large_test.mjs
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, describe, test} from 'node:test';
import {pathToFileURL} from 'node:url';
import {bundle} from '../build/bundle.mjs';
import {executableOf, startChromium} from './browsers.mjs';
import {tellRun} from './run_report.mjs';
import {endRecords, hex64, lopsided, noReaders, pythonReader, pythonVersion, unzipVersion, utf8}
  from './zip_readers.mjs';

/** @typedef {import('./zip_readers.mjs').PythonReport} PythonReport */

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-zip-'));
after(() => fs.rmSync(work, {recursive: true, force: true}));
const date = new Date(2025, 2, 9, 17, 41, 58);
tellRun({engine: 'chromium', name: 'chromium', version: '', executable: executableOf('chromium'),
         unzip: unzipVersion, python: pythonVersion});

// A zip past 4 GiB, for real, made where the page makes it: node's Blob holds at most 4 GiB
// (buffer.constants.MAX_LENGTH in node 20), Chromium's has no such limit. One entry of 4097 MiB,
// then a small one whose header and the directory lie past 4 GiB. The large file is one Blob
// of the same MiB again and again, which costs the browser no memory; the zip is saved by the
// browser as a download, streamed to the disk, and removed after.
const chromiumCannot = await (async () => {
  if (noReaders) return noReaders;
  if (!fs.existsSync(executableOf('chromium'))) return `no ${executableOf('chromium')}`;
  const room = fs.statfsSync(work);
  const free = room.bavail * room.bsize;
  if (free < 6 * 2 ** 30) return `${free} bytes free in ${work}, and the zip takes 4 GiB`;
  return false;
})();

describe('a zip past 4 GiB made in Chromium, read by unzip and Python', () => {
  const mebibytes = 4097;
  const size = mebibytes * 2 ** 20;
  test('its sizes, offsets and directory past 0xFFFFFFFF are in the ZIP64 form', {skip: chromiumCannot}, async () => {
    const folder = fs.mkdtempSync(path.join(work, 'large-'));
    try {
      const archive = await zipInChromium(folder, mebibytes);
      const tested = spawnSync('unzip', ['-t', archive], {encoding: 'utf8', env: utf8});
      assert.equal(tested.status, 0, tested.stdout + tested.stderr);
      // What Python must read: MiB after MiB of the same bytes, then the small file.
      const part = path.join(folder, 'mebibyte');
      fs.writeFileSync(part, lopsided(2 ** 20, 5));
      const small = path.join(folder, 'after');
      fs.writeFileSync(small, lopsided(1000, 6));
      const manifest = path.join(folder, 'manifest.json');
      fs.writeFileSync(manifest, JSON.stringify([Array(mebibytes).fill(part), [small]]));
      /** @type {PythonReport} */
      const report = JSON.parse(execFileSync('python3', ['-c', pythonReader, archive, manifest],
                                             {encoding: 'utf8'}));
      assert.equal(report.testzip, null);
      // The large entry's local header has its sizes in a zip64 extra field (30 + 9 + 20
      // bytes); the small one's (30 + 9) follows its bytes.
      const after = 59 + size;
      const read = report.members.map((m) => [m.name, m.size, m.offset, m.extra, m.versionNeeded, m.same]);
      assert.deepEqual(read, [
        ['large.dat', size, 0, `01001000${hex64(size)}${hex64(size)}`, 45, true],
        ['after.bmp', 1000, after, `01000800${hex64(after)}`, 45, true],
      ]);
      // Central headers of 46 + 9 + 20 and 46 + 9 + 12 bytes.
      const directory = {size: 75 + 67, offset: after + 39 + 1000};
      assert.deepEqual(endRecords(archive), {
        entries: 2, directorySize: directory.size, directoryOffset: 0xffffffff, zip64: true,
        zip64Entries: 2, zip64DirectorySize: directory.size, zip64DirectoryOffset: directory.offset,
      });
    } finally {
      fs.rmSync(folder, {recursive: true, force: true});
    }
  });
});

// Makes the zip in Chromium (a blank page given lopsided() and the writer) and saves it in
// `folder` through the browser's downloads; answers the file's path.
/**
 * @param {string} folder
 * @param {number} mebibytes  the large entry's size
 */
async function zipInChromium(folder, mebibytes) {
  const browser = await startChromium(path.join(folder, 'profile'), {protocolTimeout: 20 * 60000});
  try {
    console.log(`a zip past 4 GiB made in ${await browser.version()} (${executableOf('chromium')})`);
    const blank = path.join(folder, 'blank.html');
    fs.writeFileSync(blank, '<!DOCTYPE html><title>zip</title>');
    const page = await browser.newPage();
    await page.goto(pathToFileURL(blank).href);
    const downloads = path.join(folder, 'downloads');
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior',
                   {behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true});
    const saved = new Promise((resolve) => cdp.on('Browser.downloadProgress', (event) => {
      if (event.state !== 'inProgress') resolve(event);
    }));
    // The writer as the page holds it, bundled, with lopsided() beside it.
    await page.addScriptTag({content: `${lopsided}\n${bundle(
      'import {makeZip} from \'./page/zip.js\'; globalThis.makeZip = makeZip;', {name: 'zip.js'})}`});
    const zipSize = await page.evaluate(async (count, time) => {
      const block = new Blob([lopsided(2 ** 20, 5)]);
      const files = [{name: 'large.dat', blob: new Blob(Array(count).fill(block))},
                     {name: 'after.bmp', blob: new Blob([lopsided(1000, 6)])}];
      const zip = await /** @type {any} */ (globalThis).makeZip(files, {date: new Date(time)});
      const link = document.createElement('a');
      link.href = URL.createObjectURL(zip);
      link.download = 'all.zip';
      document.body.append(link);
      link.click();
      return zip.size;
    }, mebibytes, date.getTime());
    const download = await saved;
    assert.equal(download.state, 'completed', 'Chromium saved the zip');
    assert.equal(fs.statSync(download.filePath).size, zipSize);
    return download.filePath;
  } finally {
    await browser.close();
  }
}

