// @ts-check
// The page's site form (web/build/make_site.mjs: index.html, its manifest, icons and service worker),
// tested in the engine of a run of page_test.mjs, which calls describeSite: in a browser of its
// own, with a fresh profile, the site served from 127.0.0.1 by a server of the test's own
// (serveFolder), which sees every request.
//
// In every engine: its README naming the version; kept for use without a network (said in the
// language chosen; the server stopped, the page reloaded repairs missions, their downloads the
// program's); the release kept as it was when a new worker fails to install; a worker changed
// only in a comment taking over without a word; a new release served and told of, then opened
// when asked; two copies of the site in two folders of one origin, each keeping its own release,
// opening without a network (and, where the engine's profile outlives the browser, after a
// restart); and the site's page opened from the disk registering nothing. In Chromium, over a pipe:
// installable with its manifest as built, installed and opening two missions from the file
// manager as rows (the DevTools protocol's PWA domain), and missions opened from a folder the
// user gave the session written beside them. In each, only the site's own files asked for, and
// nothing in the console.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, describe, it} from 'node:test';
import {pathToFileURL} from 'node:url';
import {makeSite, workerOf} from '../build/make_site.mjs';
import {kLanguages} from '../page/words/languages.js';
import {launchBrowser, profileNotKept} from './browsers.mjs';
import {PageDriver} from './page_driver.mjs';
import {serveFolder, serveFolders} from './serve_page.mjs';

/** @param {number} ms */
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const digest = (/** @type {Buffer} */ bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
/**
 * The cache a release of the site at the address is kept in: named for the site's folder.
 * @param {string} url
 * @param {string} id
 */
const releaseCache = (url, id) => `missionfix-${new URL(url).pathname}-${id}`;

// In the page: whether the worker of the page's folder is active.
const workerActive = () => navigator.serviceWorker.getRegistration()
  .then((registration) => registration?.active?.state === 'activated');
// The page's own view of its worker, in the page: whether it came from one, its title, "Ready".
const shownFromWorker = () => ({
  title: document.title,
  fromWorker: Boolean(navigator.serviceWorker.controller),
  ready: Boolean(document.getElementById('status')?.textContent?.startsWith('Ready')),
});
// In the page: the browser asked to look for a new worker, and how that worker's install ended
// ("redundant" for a failed one).
const installOfUpdate = () => navigator.serviceWorker.getRegistration().then((registration) => new Promise((resolve) => {
  if (!registration) return resolve('no registration');
  const watch = (/** @type {ServiceWorker | null} */ worker) => {
    if (!worker) return;
    const settled = () => {
      if (['redundant', 'installed', 'activated'].includes(worker.state)) resolve(worker.state);
    };
    worker.addEventListener('statechange', settled);
    settled();
  };
  registration.addEventListener('updatefound', () => watch(registration.installing));
  watch(registration.installing);
  registration.update().catch((error) => setTimeout(() => resolve(`no update: ${error}`), 5000));
}));
// In the page: the browser asked to look for a new worker, then whether the page announced it
// or it took over; the page is marked, to be known again if it reloads meanwhile.
const updateTaken = () => navigator.serviceWorker.getRegistration().then(async (registration) => {
  if (!registration) return 'no registration';
  document.documentElement.dataset.testBefore = 'update';
  const before = registration.active;
  await registration.update();
  for (const until = Date.now() + 30000; Date.now() < until;) {
    if (document.getElementById('take-release')?.hidden === false) return 'announced';
    const active = registration.active;
    if (active && active !== before && active.state === 'activated' && !registration.waiting) {
      return navigator.serviceWorker.controller === active ? 'taken over' : 'activated, not giving the page';
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return `neither, in 30 s: installing ${registration.installing?.state}, waiting ${registration.waiting?.state}`;
});

/**
 * @typedef {object} SiteContext
 * @property {string} engine
 * @property {string} pageFile  the one file (missionfix.html), beside which the build leaves the site's
 *   page, missionfix-site.html, that the site is made from
 * @property {string | undefined} site  the site's folder as the build made it
 * @property {string} missions  the missions' folder
 * @property {string} nativeRuns  what the program wrote for each mission, in a folder of its name
 * @property {string} artifacts
 * @property {(row: import('./page_driver.mjs').Row, index: number,
 *             driven: import('./browsers.mjs').DrivenBrowser) => Promise<void>} compareRow
 */

/** @param {SiteContext} context */
export function describeSite({engine, pageFile, site, missions, nativeRuns, artifacts, compareRow}) {
  describe('the site form, served from 127.0.0.1', () => {
    if (!site || !fs.existsSync(path.join(site, 'index.html'))) {
      it('is tested from its folder', (t) => t.skip(`no site folder to serve (--site ${site ?? 'not given'})`));
      return;
    }
    const siteFolder = site;
    const built = JSON.parse(fs.readFileSync(path.join(siteFolder, 'manifest.webmanifest'), 'utf8'));
    const version = /<title>missionfix ([^<]+)<\/title>/.exec(fs.readFileSync(pageFile, 'utf8'))?.[1] ?? '';
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-site-'));
    // The site's own files: what its server may be asked for.
    const ownFiles = new Set(['/', ...fs.readdirSync(siteFolder).map((name) => `/${name}`)]);
    /** @type {{server: Awaited<ReturnType<typeof serveFolder>>, browser: import('./browsers.mjs').DrivenBrowser,
     *          page: PageDriver} | null} */
    let started = null;
    // One browser for the tests in turn, as one person's: the state of each is the next one's.
    const start = async () => {
      if (started) return started;
      const server = await serveFolder(siteFolder);
      // Chromium over a pipe, for the PWA domain, with a HOME of its own for the app it installs.
      const home = path.join(work, 'home');
      fs.mkdirSync(home);
      const browser = await launchBrowser(engine, engine === 'chromium' ? {pipe: true, home} : {});
      started = {server, browser, page: new PageDriver(browser, {rowsTimeoutMs: 180000})};
      console.log(`the site form from ${server.url} under ${browser.name} ${browser.version} ` +
                  `(${browser.engine}, ${browser.executable}${engine === 'chromium' ? ', over a pipe' : ''})`);
      return started;
    };
    after(async () => {
      if (started) {
        await started.browser.close();
        await started.server.close();
      }
      fs.rmSync(work, {recursive: true, force: true});
    });
    /** @param {string[]} names */
    const missionPaths = (names) => names.map((name) => path.join(missions, name));
    /**
     * The test's fn, once true in the page, through a reload the page made itself (it is
     * between two documents meanwhile).
     * @template {unknown[]} A
     * @param {import('./browsers.mjs').DrivenBrowser} browser
     * @param {(...args: A) => unknown} fn
     * @param {A} args
     * @param {number} timeoutMs
     */
    const waitAcrossReload = async (browser, fn, args, timeoutMs) => {
      const until = Date.now() + timeoutMs;
      for (;;) {
        const done = await browser.evaluate(fn, ...args).catch(() => false);
        if (done) return;
        if (Date.now() > until) throw new Error(`waited ${timeoutMs} ms for ${fn}`);
        await sleep(100);
      }
    };
    const appNote = (/** @type {import('./browsers.mjs').DrivenBrowser} */ browser) => browser.evaluate(() => {
      const note = document.getElementById('app-note');
      return note && !note.hidden ? document.getElementById('app-words')?.textContent ?? '' : null;
    });
    /** @param {string} why */
    const chromiumOnly = (why) => (engine === 'chromium' ? false : `${why} (this is ${engine})`);
    const sides = built.icons.map((/** @type {{sizes: string}} */ icon) => Number(icon.sizes.split('x')[0]));
    const sitePage = path.join(path.dirname(pageFile), 'missionfix-site.html');
    /**
     * A site as the build makes one, in a folder of work: the site's page, with another version
     * where one is given. Answers the folder and its release.
     * @param {string} name
     * @param {string} [otherVersion]
     */
    const makeCopy = (name, otherVersion) => {
      const folder = path.join(work, name);
      fs.mkdirSync(folder);
      for (const side of sides) fs.copyFileSync(path.join(siteFolder, `icon-${side}.png`), path.join(folder, `icon-${side}.png`));
      let page = sitePage;
      if (otherVersion) {
        page = path.join(work, `missionfix-${name}.html`);
        fs.writeFileSync(page, fs.readFileSync(sitePage, 'utf8').replaceAll(`missionfix ${version}`, `missionfix ${otherVersion}`));
      }
      return {folder, release: makeSite({page, version: otherVersion ?? version, icons: sides, out: folder})};
    };
    /**
     * The site's own release again, as the build made it.
     * @param {string} name
     */
    const copyOfSite = (name) => {
      const copy = makeCopy(name);
      assert.ok(fs.readFileSync(path.join(copy.folder, 'sw.js')).equals(fs.readFileSync(path.join(siteFolder, 'sw.js'))),
                'the site made again from the same page is the same');
      return copy;
    };

    it('names its version in its README', () => {
      const readme = fs.readFileSync(path.join(siteFolder, 'README.txt'), 'utf8');
      assert.equal(readme.split('\n')[0], `missionfix ${version}: the page as a site`);
      assert.ok(readme.includes(`missionfix-${version}-web.html`), 'the one file of the release, by its name');
      assert.doesNotMatch(readme, /@[A-Z_]+@/, 'a placeholder of the build left');
    });

    it('is kept for use without a network: the server stopped, the page reloaded repairs missions', async () => {
      const {server, browser, page} = await start();
      await page.open(server.url);
      await browser.waitFor(workerActive, [], {timeout: 60000});
      assert.equal(await browser.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r?.scope)),
                   server.url, 'its worker, for the site\'s folder');
      await browser.waitFor(() => document.getElementById('app-words')?.textContent?.includes('kept'));
      assert.equal(await appNote(browser), 'missionfix is kept in this browser: this address now opens without a network.');
      // Said again in the language chosen, at once, and in English again after.
      for (const {tag, messages} of ['uk', 'en'].map((tag) => /** @type {import('../page/words/languages.js').Language} */ (
        kLanguages.find((language) => language.tag === tag)))) {
        await browser.evaluate((tag) => {
          const menu = /** @type {HTMLSelectElement} */ (document.getElementById('language'));
          menu.value = tag;
          menu.dispatchEvent(new Event('change', {bubbles: true}));
        }, tag);
        assert.equal(await appNote(browser), messages['site.kept'], `the note in ${tag}`);
      }
      await server.stop();
      try {
        await page.reload();
        assert.equal(await browser.evaluate(() => Boolean(navigator.serviceWorker.controller)), true,
                     'the page came from its worker');
        const rows = await page.choose(missionPaths(['editor.dat', 'fixed.dat']));
        assert.deepEqual(rows.map((r) => [r.name, r.line]), [['editor.dat', 'OK!'], ['fixed.dat', 'OK!']]);
        for (let i = 0; i < rows.length; ++i) await compareRow(rows[i], i, browser);
      } finally {
        await server.start();
      }
    });

    it('is installable, its manifest as built, and offers to install itself', {
      skip: chromiumOnly('only Chromium\'s DevTools protocol tells a page\'s installability and its manifest as read'),
    }, async () => {
      const {server, browser} = await start();
      const devtools = /** @type {import('./browsers.mjs').DevTools} */ (browser.devtools);
      const {installabilityErrors} = await devtools.sendToPage('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, [], 'no installability error');
      const got = await devtools.sendToPage('Page.getAppManifest');
      assert.equal(got.url, `${server.url}manifest.webmanifest`);
      assert.deepEqual(got.errors, [], 'no error in the manifest');
      assert.equal(got.data, fs.readFileSync(path.join(siteFolder, 'manifest.webmanifest'), 'utf8'));
      const rgba = (/** @type {string} */ hex) => `rgba(${[1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16)).join(',')},1)`;
      const {manifest} = got;
      assert.deepEqual({
        name: manifest.name, description: manifest.description,
        startUrl: manifest.startUrl, scope: manifest.scope, id: manifest.id, display: manifest.display,
        backgroundColor: manifest.backgroundColor, themeColor: manifest.themeColor, icons: manifest.icons,
        launchHandler: manifest.launchHandler,
      }, {
        name: built.name, description: built.description,
        startUrl: new URL(built.start_url, server.url).href, scope: new URL(built.scope, server.url).href,
        id: new URL(built.start_url, server.url).href, display: 'kStandalone',
        backgroundColor: rgba(built.background_color), themeColor: rgba(built.theme_color),
        icons: built.icons.map((/** @type {{src: string, sizes: string, type: string}} */ icon) =>
          ({url: new URL(icon.src, server.url).href, sizes: icon.sizes, type: icon.type})),
        launchHandler: {clientMode: 'kFocusExisting'},
      }, 'the manifest as Chromium read it');
      // Each icon drawn by the browser at the size the manifest gives it.
      const drawn = await browser.evaluate((/** @type {string[]} */ icons) => Promise.all(icons.map((src) => new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
        image.onerror = () => resolve('not drawn');
        image.src = src;
      }))), built.icons.map((/** @type {{src: string}} */ icon) => icon.src));
      assert.deepEqual(drawn, built.icons.map((/** @type {{sizes: string}} */ icon) => icon.sizes));
      await browser.waitFor(() => document.getElementById('install-app')?.hidden === false, [], {timeout: 20000});
    });

    it('installed, opens two missions from the file manager as rows whose downloads are the program\'s', {
      skip: chromiumOnly('only Chromium opens files with an installed page (launchQueue), and installs one ' +
                         'from a test (the PWA domain of its DevTools protocol)'),
    }, async () => {
      const {server, browser} = await start();
      const devtools = /** @type {import('./browsers.mjs').DevTools} */ (browser.devtools);
      const {manifest} = await devtools.sendToPage('Page.getAppManifest');
      const manifestId = manifest.id;
      await devtools.send('PWA.install', {manifestId, installUrlOrBundleUrl: server.url});
      await devtools.send('PWA.changeAppUserSettings', {manifestId, displayMode: 'standalone'});
      const {fileHandlers} = await devtools.send('PWA.getOsAppState', {manifestId});
      assert.deepEqual(fileHandlers, built.file_handlers.map((/** @type {{action: string, accept: Record<string, string[]>}} */ handler) => ({
        action: new URL(handler.action, server.url).href,
        accepts: Object.entries(handler.accept).map(([mediaType, fileExtensions]) => ({mediaType, fileExtensions})),
        displayName: '',
      })), 'the file handlers the browser gave the system');
      // The app is not open: the tab goes elsewhere, and the missions open a window of the app.
      await browser.open('about:blank');
      const names = ['editor.dat', 'fixed.dat'];
      await devtools.send('PWA.launchFilesInApp', {manifestId, files: missionPaths(names)});
      await devtools.drive(server.url);
      // The window's page takes the missions as it starts: it says so, and never "Ready".
      const app = new PageDriver(browser, {rowsTimeoutMs: 180000});
      await app.rowsSettled(2);
      assert.deepEqual(await browser.evaluate(() => ({
        standalone: matchMedia('(display-mode: standalone)').matches,
        fromWorker: Boolean(navigator.serviceWorker.controller),
      })), {standalone: true, fromWorker: true}, 'a window of the app, the page from its worker');
      const rows = await app.rowsShown();
      assert.deepEqual(rows.map((r) => r.name), names, 'a row for each mission opened, in order');
      for (let i = 0; i < rows.length; ++i) await compareRow(rows[i], i, browser);
      const notes = await browser.evaluate(() => Array.from(document.querySelectorAll('#folders li'), (li) => li.textContent));
      assert.deepEqual(notes, ['Opened from the file manager: 2 missions. Their repaired copies and pictures ' +
        'are offered as downloads: the page writes beside missions only in a folder given to it through ' +
        'Repair a folder, while the list holds that folder\'s missions.']);
      try {
        await browser.screenshot(path.join(artifacts, `site-app-${engine}.png`));
      } catch (error) {
        console.log(`no screenshot of the app: ${error instanceof Error ? error.message : error}`);
      }
    });

    // Chromium gives a folder to write into through its picker, which no test can answer, and a
    // launched mission's handle is one of the disk's: here, the picker gives a folder of the
    // origin's private files and the page is handed those files' handles as launchQueue hands it
    // the file manager's (the function its consumer calls), from the app's window.
    it('writes the files of missions opened from a folder the user gave the session beside them, others as downloads', {
      skip: chromiumOnly('only Chromium opens files with an installed page, and lets a page write into a folder'),
    }, async () => {
      const {browser} = await start();
      const page = new PageDriver(browser, {rowsTimeoutMs: 180000});
      await page.clear();
      await page.handOver(missionPaths(['editor.dat', 'fixed.dat']));
      await browser.evaluate(async () => {
        const helper = /** @type {HTMLInputElement} */ (document.getElementById('test-helper'));
        const [editor, fixed] = Array.from(helper.files ?? []);
        helper.remove();
        const root = await navigator.storage.getDirectory();
        for (const name of ['picked', 'outside']) await root.removeEntry(name, {recursive: true}).catch(() => {});
        const put = async (/** @type {FileSystemDirectoryHandle} */ folder, /** @type {File} */ file) => {
          const writable = await (await folder.getFileHandle(file.name, {create: true})).createWritable();
          await writable.write(file);
          await writable.close();
        };
        const picked = await root.getDirectoryHandle('picked', {create: true});
        await put(picked, editor);
        await put(await picked.getDirectoryHandle('deeper', {create: true}), fixed);
        await put(await root.getDirectoryHandle('outside', {create: true}), fixed);
        // @ts-ignore: showDirectoryPicker is missing from TypeScript's types.
        window.showDirectoryPicker = async () => picked;
      });
      await browser.click('#pick-folder');
      await page.rowsSettled(1);
      // What the folder's own row wrote goes, to be written again for the mission opened.
      await browser.evaluate(async () => {
        const picked = await (await navigator.storage.getDirectory()).getDirectoryHandle('picked');
        for (const name of ['editor.dat._at', 'editor.dat.bmp']) await picked.removeEntry(name);
        const deeper = await picked.getDirectoryHandle('deeper');
        const outside = await (await navigator.storage.getDirectory()).getDirectoryHandle('outside');
        const handles = [await picked.getFileHandle('editor.dat'), await deeper.getFileHandle('fixed.dat'),
                         await outside.getFileHandle('fixed.dat')];
        // The site's own way in for launched files, through the page's test hook.
        await window.missionfixTestHook?.page?.takeLaunched?.(handles);
      });
      await page.rowsSettled(4);
      const rows = await page.rowsShown();
      assert.deepEqual(rows.map((r) => [r.name, r.line]),
                       [['editor.dat', 'OK!'], ['editor.dat', 'OK!'], ['fixed.dat', 'OK!'], ['fixed.dat', 'OK!']]);
      const written = await browser.evaluate(() => Array.from(document.querySelectorAll('#missions > li'),
        (li) => li.querySelector('.written')?.textContent ?? null));
      assert.deepEqual(written, ['Written into the folder picked: editor.dat._at, editor.dat.bmp.',
                                 'Written into the folder picked: editor.dat._at, editor.dat.bmp.',
                                 'Written into the folder deeper: fixed.dat._at, fixed.dat.bmp.', null]);
      for (let i = 1; i < rows.length; ++i) await compareRow(rows[i], i, browser);
      const files = await browser.evaluate(async () => {
        /** @type {Record<string, string>} */
        const digests = {};
        /** @param {FileSystemDirectoryHandle} folder @param {string} at */
        const walk = async (folder, at) => {
          // @ts-ignore: a folder's handle is an async iterable of its entries.
          for await (const entry of folder.values()) {
            if (entry.kind === 'directory') {
              await walk(entry, `${at}${entry.name}/`);
              continue;
            }
            const bytes = await (await entry.getFile()).arrayBuffer();
            digests[at + entry.name] = Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)),
                                                  (b) => b.toString(16).padStart(2, '0')).join('');
          }
        };
        const root = await navigator.storage.getDirectory();
        for (const name of ['picked', 'outside']) await walk(await root.getDirectoryHandle(name), `${name}/`);
        return digests;
      });
      /** @param {string} name @param {string} output */
      const theirs = (name, output) => digest(fs.readFileSync(path.join(nativeRuns, name, output)));
      const mission = (/** @type {string} */ name) => digest(fs.readFileSync(path.join(missions, name)));
      assert.deepEqual(Object.fromEntries(Object.entries(files).sort()), Object.fromEntries(Object.entries({
        'picked/editor.dat': mission('editor.dat'),
        'picked/editor.dat._at': theirs('editor.dat', 'editor.dat._at'),
        'picked/editor.dat.bmp': theirs('editor.dat', 'editor.dat.bmp'),
        'picked/deeper/fixed.dat': mission('fixed.dat'),
        'picked/deeper/fixed.dat._at': theirs('fixed.dat', 'fixed.dat._at'),
        'picked/deeper/fixed.dat.bmp': theirs('fixed.dat', 'fixed.dat.bmp'),
        'outside/fixed.dat': mission('fixed.dat'),
      }).sort()), 'the program\'s files beside each mission of the folder given, nothing beside the other');
      const notes = await browser.evaluate(() => Array.from(document.querySelectorAll('#folders li'), (li) => li.textContent));
      assert.equal(notes[1], 'Opened from the file manager: 3 missions. The repaired copies and pictures of 2 ' +
                   'of them are written beside them, in a folder given to the page, and offered as downloads ' +
                   'too; the others\' are offered as downloads.');
    });

    // What a host may serve that a worker cannot keep: each served in place of the site, whose
    // release, kept, must stay as it was.
    const failedInstalls = [
      {what: 'a worker naming another digest for a file, its release id as before', make: () => {
        const {folder, release} = copyOfSite('digest-changed');
        const files = release.files.map((file, i) => (i === release.files.length - 1 ?
          {...file, sha256: digest(Buffer.from(`not ${file.path}`))} : file));
        fs.writeFileSync(path.join(folder, 'sw.js'), workerOf({...release, files}));
        return folder;
      }},
      {what: 'a new release whose largest icon the server answers with 404', make: () => {
        const {folder} = makeCopy('icon-missing', `${version}-icon-missing`);
        fs.rmSync(path.join(folder, `icon-${sides.at(-1)}.png`));
        return folder;
      }},
    ];
    for (const {what, make} of failedInstalls) {
      it(`keeps the release it has when a new worker fails to install: ${what}`, async () => {
        const {server, browser, page} = await start();
        await page.open(server.url);
        const keptBefore = await browser.evaluate(() => caches.keys());
        server.serve(make());
        try {
          await page.reload();
          assert.equal(await browser.evaluate(installOfUpdate), 'redundant', 'the new worker\'s install failed');
          await page.reload();
          assert.deepEqual(await browser.evaluate(shownFromWorker), {title: `missionfix ${version}`, fromWorker: true, ready: true},
                           'the page reloaded, the release kept');
          assert.deepEqual(await browser.evaluate(() => caches.keys()), keptBefore, 'the caches as they were');
          await server.stop();
          try {
            await page.reload();
            assert.deepEqual(await browser.evaluate(shownFromWorker), {title: `missionfix ${version}`, fromWorker: true, ready: true},
                             'the page reloaded without a network');
          } finally {
            await server.start();
          }
        } finally {
          server.serve(siteFolder);
        }
      });
    }

    // The copy stays served: its release is the site's.
    it('takes a worker changed only in a comment without a word, the page left as it is', async () => {
      const {server, browser, page} = await start();
      await page.open(server.url);
      const keptBefore = await browser.evaluate(() => caches.keys());
      const {folder} = copyOfSite('comment-changed');
      fs.appendFileSync(path.join(folder, 'sw.js'), '// The same release, its worker changed in a comment only.\n');
      server.serve(folder);
      const before = server.requests.length;
      assert.equal(await browser.evaluate(updateTaken), 'taken over', 'the new worker gives the page, unannounced');
      assert.equal(await appNote(browser), null, 'the page says nothing of it');
      assert.equal(await browser.evaluate(() => document.documentElement.dataset.testBefore), 'update', 'the page not reloaded');
      assert.deepEqual(await browser.evaluate(() => caches.keys()), keptBefore, 'the caches as they were');
      assert.deepEqual(server.requests.slice(before).map((r) => r.url).filter((url) => url !== '/sw.js'), [],
                       'the server asked for the worker alone: the release\'s files were kept whole');
    });

    it('tells that a new release is ready once one is served, and opens it when asked', async () => {
      const {server, browser, page} = await start();
      // The next release: the page's version another, made into a site as the build makes one.
      const nextVersion = `${version}-next`;
      const {folder: next, release: {id: nextId}} = makeCopy('next', nextVersion);
      await page.open(server.url);
      const keptBefore = await browser.evaluate(() => caches.keys());
      server.serve(next);
      // Opened again, the page is the release kept; its worker finds the next one and keeps it.
      await page.reload();
      assert.equal(await browser.evaluate(() => document.title), `missionfix ${version}`, 'the release kept, at once');
      await browser.waitFor(() => document.getElementById('take-release')?.hidden === false, [], {timeout: 60000});
      assert.equal(await appNote(browser), 'A new release of missionfix is ready: it opens the next time ' +
                   'missionfix is opened, or now (the page reloads, and the list is cleared).');
      // WebKit's messages are read by a hook in the page, gone with it when the page reloads.
      const messagesBefore = await browser.messages();
      await browser.click('#take-release');
      await waitAcrossReload(browser, (title) => document.title === title &&
        document.getElementById('status')?.textContent?.startsWith('Ready'), [`missionfix ${nextVersion}`], 60000);
      await browser.messages();
      assert.deepEqual(await browser.evaluate(() => caches.keys()), [releaseCache(server.url, nextId)],
                       `the next release's files kept, those before (${keptBefore}) let go`);
      assert.deepEqual(messagesBefore, [], 'nothing in the console');
    });

    // Two copies of the site on one origin, in a browser of their own whose profile is the
    // test's: /a/ the site, /b/ a release of another version, served for no HTTP cache. Each
    // worker keeps its release in a cache of its folder and removes only its own earlier ones: a
    // cache of each folder in the form that names none (an earlier release's) is put there
    // first, and only /a/'s goes when /a/'s worker takes over.
    const twoSitesProfile = path.join(work, 'two-sites-profile');
    /** @type {{url: string, title: string, cache: string}[]} */
    const copies = [];
    const restartRefused = profileNotKept(engine);
    it('two copies of it on one origin, /a/ and /b/, each keep their own release and open without a network', async () => {
      const other = makeCopy('b', `${version}-b`);
      // Kept by nothing but the workers: the browser's own cache would answer offline too.
      const sites = await serveFolders({'/a/': siteFolder, '/b/': other.folder}, {cacheFor: 0});
      copies.push({url: `${sites.url}a/`, title: `missionfix ${version}`, cache: releaseCache(`${sites.url}a/`, copyOfSite('a').release.id)},
                  {url: `${sites.url}b/`, title: `missionfix ${version}-b`, cache: releaseCache(`${sites.url}b/`, other.release.id)});
      fs.mkdirSync(twoSitesProfile);
      const browser = await launchBrowser(engine, restartRefused ? {} : {profile: twoSitesProfile});
      console.log(`two copies of the site from ${sites.url}a/ and b/ under ${browser.name} ${browser.version} ` +
                  `(${browser.executable}, ${restartRefused ? 'a profile of its own' : `the profile ${twoSitesProfile}`})`);
      try {
        const page = new PageDriver(browser, {rowsTimeoutMs: 180000});
        // A page of the origin that is no site's, to put there what earlier releases left.
        await browser.open(`${sites.url}nothing.txt`);
        const earlier = copies.map((copy, i) => ({name: `missionfix-0.9.${i}-0123456789abcdef`, address: `${copy.url}index.html`}));
        await browser.evaluate(async (/** @type {{name: string, address: string}[]} */ all) => {
          for (const {name, address} of all) await (await caches.open(name)).put(address, new Response('an earlier release'));
        }, earlier);
        /** @type {string[][]} */
        const keptAfter = [];
        for (const copy of copies) {
          await page.open(copy.url);
          await browser.waitFor(workerActive, [], {timeout: 60000});
          keptAfter.push((await browser.evaluate(() => caches.keys())).sort());
        }
        assert.deepEqual(keptAfter, [[copies[0].cache, earlier[1].name].sort(), [copies[0].cache, copies[1].cache].sort()],
                         'each folder\'s release in a cache of its own, only its own earlier ones removed');
        await sites.stop();
        for (const copy of copies) {
          await page.open(copy.url);
          assert.deepEqual(await browser.evaluate(shownFromWorker), {title: copy.title, fromWorker: true, ready: true},
                           `${copy.url} without a network`);
        }
      } finally {
        await browser.close();
        await sites.close();
      }
    });

    it('the two copies open without a network after the browser is started again on its profile', {
      skip: restartRefused ? `${restartRefused} (this is ${engine})` : false,
    }, async () => {
      assert.equal(copies.length, 2, 'the two copies were kept by the test before');
      const browser = await launchBrowser(engine, {profile: twoSitesProfile});
      console.log(`${browser.name} ${browser.version} started again on ${twoSitesProfile}, no server running`);
      try {
        const page = new PageDriver(browser, {rowsTimeoutMs: 180000});
        for (const copy of copies) {
          await page.open(copy.url);
          assert.deepEqual(await browser.evaluate(shownFromWorker), {title: copy.title, fromWorker: true, ready: true},
                           `${copy.url} without a network, after the restart`);
        }
        assert.deepEqual((await browser.evaluate(() => caches.keys())).sort(), copies.map((copy) => copy.cache).sort());
      } finally {
        await browser.close();
      }
    });

    it('opened from the disk, registers no service worker and says nothing of one', async () => {
      const {browser, page} = await start();
      await page.open(pathToFileURL(path.join(siteFolder, 'index.html')).href);
      const shown = await browser.evaluate(async () => ({
        note: document.getElementById('app-note')?.hidden,
        registrations: 'serviceWorker' in navigator ?
          await navigator.serviceWorker.getRegistrations().then((all) => all.length, () => 0) : 0,
      }));
      assert.deepEqual(shown, {note: true, registrations: 0});
    });

    it('asked its server for its own files alone and logged nothing', async (t) => {
      const {server, browser} = await start();
      await sleep(500);
      const seen = server.requests.map((r) => `${r.method} ${new URL(r.url, server.url).pathname}`);
      t.diagnostic(`the server saw ${seen.length} requests: ${[...new Set(seen)].join(', ')}`);
      assert.deepEqual(seen.filter((r) => !r.startsWith('GET ') || !ownFiles.has(r.slice(4))), [],
                       'requests for anything but the site\'s files');
      const reported = browser.requests.filter((url) => !url.startsWith(server.url) && !/^(blob|data|file|about):/.test(url));
      assert.deepEqual(reported, [], `${browser.name} reports requests beyond the site (${browser.reports.requests})`);
      t.diagnostic(`${browser.name}: ${browser.reports.console}; the service worker's own console is not read`);
      assert.deepEqual(await browser.messages(), [], 'console errors, warnings and uncaught exceptions');
    });
  });
}
