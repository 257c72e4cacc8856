// @ts-check
// The page's end-to-end tests, one part of them: a session of many missions. page_test.mjs runs the
// parts in one browser, over what context.mjs gives them.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {spawnSync} from 'node:child_process';
import {after, describe, it} from 'node:test';
import {atPhoneWidth, axeFindsNothing, browser, chooseCodePage, chooseRowsOfEveryKind, downloadsOfRow, engine,
        from, keepScreenshot, largeMission, leavingAsks, missionPaths, missions, namedMission, nativeRuns, once,
        page, sleep} from './context.mjs';

export function describeSession() {
  describe('a session of many missions', () => {
    const folder = once(() => fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-session-')));
    after(() => fs.rmSync(folder(), {recursive: true, force: true}));
    /**
     * The sample mission under another name, in a folder of its own.
     * @param {string} name
     */
    const named = (name) => namedMission(folder(), name);
    const status = () => browser.evaluate(() => document.getElementById('status')?.textContent);

    // The longest name the page gives its outputs: 255 UTF-16 units, which every common file
    // system takes, and 240 bytes of UTF-8, which every engine here saves a download under
    // (ext4 takes 255, but the browser's temporary name of it is longer). The repaired copy's
    // name is the mission's and four more ("._at"), the picture's too (".bmp"). The sentence
    // beside a failure says which limit the name passed.
    const nameCases = [
      {what: '232 letters and .dat: 240 bytes for the copy', base: 'a'.repeat(232), ok: true},
      {what: '242 letters and .dat: 250 bytes for the copy', base: 'c'.repeat(242), ok: false,
       limit: 'its repaired copy would have a name of 250 bytes of UTF-8 (250 characters), more than ' +
              'the 240 bytes a browser saves a download under'},
      {what: '248 letters and .dat: 256 units for the copy', base: 'b'.repeat(248), ok: false,
       limit: 'its repaired copy would have a name of 256 characters, more than the 255 a file system takes'},
      {what: '116 Cyrillic letters and .dat: 240 bytes for the copy', base: 'Ж'.repeat(116), ok: true},
      {what: '117 Cyrillic letters and .dat: 242 bytes for the copy', base: 'Ф'.repeat(117), ok: false,
       limit: 'its repaired copy would have a name of 242 bytes of UTF-8 (125 characters), more than ' +
              'the 240 bytes a browser saves a download under'},
    ];
    it('fails an output name longer than browsers save as the Windows program fails a name too long, and saves one at the limit whole', async () => {
      const rows = await page.choose(nameCases.map((c) => named(c.base + '.dat')));
      const expected = fs.readFileSync(path.join(nativeRuns, 'editor.dat', 'editor.dat._at'));
      for (const [i, c] of nameCases.entries()) {
        const row = rows[i];
        if (c.ok) {
          assert.equal(row.line, 'OK!', `${c.what}: repaired`);
          assert.equal(row.links[0], `${c.base}.dat._at`, `${c.what}: the repaired copy's name`);
          // Saved whole under that name, where the browser would cut it short or cancel it
          // past the limit.
          const got = await browser.download(downloadsOfRow(i), 0);
          assert.equal(got?.name, `${c.base}.dat._at`, `${c.what}: saved under its name`);
          assert.equal(got?.bytes?.length, expected.length, `${c.what}: saved whole`);
          continue;
        }
        assert.equal(row.line, `FAIL:Cannot create file "${c.base}.dat._at". ` +
                               'The filename or extension is too long', `${c.what}: the line`);
        assert.deepEqual(row.links, [], `${c.what}: no download the browser would drop`);
        assert.equal(row.explain, `The mission's name is too long: ${c.limit}. Rename the mission ` +
                                  'shorter and choose it again.', `${c.what}: what it means, and which limit`);
      }
    });

    it('names each row\'s code page, and repairs a name that lost characters in a page that holds it', async () => {
      await chooseCodePage(1252);
      // No extension: the copy's name ends in the name's own last characters, as the page counts them.
      const [lost, plain] = await page.choose([named('Карта'), path.join(missions, 'editor.dat')]);
      assert.equal(lost.line, 'OK!');
      assert.equal(lost.links[0], 'Карта._та', 'the copy named in the page chosen, which lacks the name');
      assert.deepEqual([lost.codePage, plain.codePage], ['1252', '1252'], 'each row keeps its page');
      const told = await browser.evaluate(() => Array.from(document.querySelectorAll('#missions li'), (row) => ({
        page: row.querySelector('.code-page')?.textContent ?? '(none)',
        lost: row.querySelector('.lost')?.textContent ?? null,
        offered: /** @type {HTMLSelectElement | null} */ (row.querySelector('.lost select'))?.value ?? null,
      })));
      assert.match(told[0].page, /Western \(1252\)/, 'the row names its code page');
      assert.match(told[0].lost ?? '(none)', /lacks: the NAME chunk holds "\?"/, 'the row says the name lost characters');
      assert.match(told[0].lost ?? '(none)', /Cyrillic \(1251\)/, 'and names a page that holds it');
      assert.equal(told[0].offered, '1251', 'the repair again is offered in that page');
      assert.equal(told[1].lost, null, 'a name the page holds is not said to lose anything');
      // Named as it reads first, then for its mission: a user who says what they see finds it.
      assert.equal(await browser.evaluate(() => document.querySelector('.lost button')?.textContent),
                   'Repair again', 'the button\'s words');
      assert.ok(await browser.accessibleAs('.lost button', 0, {role: 'button', name: 'Repair again: Карта'}),
                'the repair again is a button named by its words, then for its mission');
      await browser.click('.lost button');
      await browser.waitFor(() =>
        /** @type {HTMLElement | null} */ (document.querySelector('#missions li'))?.dataset.result === 'ok');
      const [again] = await page.rowsShown();
      assert.equal(again.codePage, '1251', 'repaired again in the page offered');
      assert.equal(again.links[0], 'Карта._та', 'the copy named in that page');
      assert.equal(await browser.evaluate(() => document.querySelector('#missions .lost')), null,
                   'nothing lost this time');
      const got = await browser.download(downloadsOfRow(0), 0);
      assert.ok(got && got.bytes, 'the repaired copy downloads');
      assert.equal(got.bytes.subarray(28, 34).toString('hex'), 'cae0f0f2e000',
                   'the NAME chunk holds Карта in code page 1251');
    });

    // A browser on macOS gives names as its file systems keep them, decomposed (é as e and
    // U+0301): the NAME chunk is made of the name composed, whose characters the code pages hold;
    // the outputs keep the name as given.
    const decomposed = [
      {what: 'école, decomposed, in Western (1252)', name: 'e\u0301cole.dat', nameChunk: 'e9636f6c65', holding: null},
      {what: 'Łódź, decomposed, in Western (1252), which lacks Ł and ź', name: 'Ło\u0301dz\u0301.dat',
       nameChunk: '3ff3643f', holding: '1250'},
    ];
    it('composes a decomposed name before it writes it in a code page', async () => {
      await chooseCodePage(1252);
      const rows = await page.choose(decomposed.map((c) => named(c.name)));
      const told = await browser.evaluate(() => Array.from(document.querySelectorAll('#missions li'), (row) => ({
        lost: row.querySelector('.lost')?.textContent ?? null,
        offered: /** @type {HTMLSelectElement | null} */ (row.querySelector('.lost select'))?.value ?? null,
      })));
      for (const [i, c] of decomposed.entries()) {
        assert.equal(rows[i].line, 'OK!', `${c.what}: repaired`);
        assert.equal(rows[i].links[0], `${c.name}._at`, `${c.what}: the copy named as the file is, as given`);
        const got = await browser.download(downloadsOfRow(i), 0);
        assert.ok(got && got.bytes, `${c.what}: the repaired copy downloads`);
        const chunk = got.bytes.subarray(28, 60);
        assert.equal(Buffer.from(chunk.subarray(0, chunk.indexOf(0))).toString('hex'), c.nameChunk,
                     `${c.what}: the NAME chunk holds the name composed`);
        if (c.holding === null) {
          assert.equal(told[i].lost, null, `${c.what}: the row says nothing was lost`);
        } else {
          assert.match(told[i].lost ?? '(none)', /Code pages that hold the whole name: Central European \(1250\)/,
                       `${c.what}: the pages that hold the name composed`);
          assert.equal(told[i].offered, c.holding, `${c.what}: the repair again offered in one`);
        }
      }
    });

    it('counts the whole session in its status and names what failed', async () => {
      await page.choose(missionPaths(['editor.dat', 'editor-head.dat']));
      assert.equal(await status(), 'Done: 2 missions: 1 repaired, 1 failed. Not repaired: editor-head.dat.');
      await page.chooseMissions(missionPaths(['fixed.dat', 'fixed-head.dat']));
      await page.rowsSettled(4);
      assert.equal(await status(), 'Done: 4 missions: 2 repaired, 2 failed. Not repaired: editor-head.dat, fixed-head.dat.');
    });

    // The status is told to screen readers at most every few seconds; what it shows moves with
    // the bar, and so does the row's line: the bar and the words show one figure. The row at work
    // says so, the rows behind it wait.
    it('shows the progress of a large mission on its row and in the status as its bar does, and tells it at most every few seconds', async (t) => {
      const large = path.join(fs.mkdtempSync(path.join(folder(), 'large-')), 'large.dat');
      if (!largeMission(t, large, 128)) return;
      await page.clear();
      await browser.evaluate(() => {
        /** @type {[number, string | null][]} */
        const heard = [];
        /** @type {NonNullable<Window['missionfixTestMoved']>} */
        const moved = [];
        window.missionfixTestHeard = heard;
        window.missionfixTestMoved = moved;
        const status = /** @type {HTMLElement} */ (document.getElementById('status'));
        // What a screen reader is told: the live region less what is hidden from it.
        const told = () => {
          const copy = /** @type {HTMLElement} */ (status.cloneNode(true));
          for (const hidden of copy.querySelectorAll('[aria-hidden="true"]')) hidden.remove();
          return copy.textContent;
        };
        // What the eye sees: the text of the elements shown at a size one can read.
        const seen = () => {
          const walker = document.createTreeWalker(status, NodeFilter.SHOW_TEXT);
          let text = '';
          for (let node; (node = walker.nextNode());) {
            const box = /** @type {Element} */ (node.parentElement).getBoundingClientRect();
            if (box.width > 2 && box.height > 2) text += node.textContent;
          }
          return text;
        };
        new MutationObserver(() => {
          const now = told();
          if (heard.at(-1)?.[1] !== now) heard.push([performance.now(), now]);
        }).observe(status, {childList: true, characterData: true, subtree: true});
        new MutationObserver(() => {
          const rows = Array.from(/** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('#missions li')));
          const at = rows.findIndex((row) => row.querySelector('progress:not([hidden])'));
          if (at < 0) return;
          const bar = /** @type {HTMLProgressElement} */ (rows[at].querySelector('progress'));
          moved.push({row: at, name: rows[at].dataset.name ?? '', value: bar.value, max: bar.max, status: seen(),
                      lines: rows.map((row) => row.querySelector('.line')?.textContent ?? '')});
        }).observe(/** @type {HTMLElement} */ (document.getElementById('missions')),
                   {attributes: true, subtree: true, attributeFilter: ['value']});
      });
      await page.chooseMissions([large, ...missionPaths(['editor.dat', 'fixed.dat'])]);
      await page.rowsDone(3);
      fs.rmSync(large);
      const heard = await browser.evaluate(() => window.missionfixTestHeard ?? []);
      const moved = await browser.evaluate(() => window.missionfixTestMoved ?? []);
      const progress = heard.filter(([, text]) => / read\.$/.test(text ?? ''));
      t.diagnostic(`status said ${heard.length} things, ${progress.length} of them progress; ` +
                   `the bar moved ${moved.length} times`);
      for (let i = 1; i < progress.length; ++i) {
        const apart = progress[i][0] - progress[i - 1][0];
        assert.ok(apart >= 3000, `progress said ${apart.toFixed(0)} ms after the last: "${progress[i][1]}"`);
      }
      assert.ok(moved.length > progress.length, 'the bar moves more often than the status speaks');
      /** @param {number} bytes */
      const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;
      assert.ok(moved.some((m) => m.row === 0), 'the large mission\'s bar moved');
      for (const {row, name, value, max, status, lines} of moved) {
        const figure = `${mib(value)} of ${mib(max)} read`;
        assert.deepEqual(lines.slice(row), [`working: ${figure}`, ...lines.slice(row + 1).map(() => 'waiting')],
                         `${name}: the row at work says so with the bar's figure, the rows behind it wait`);
        assert.equal(status, `Repairing ${name}: ${figure}.`, `${name}: the status shows the bar's figure`);
      }
      assert.match(heard.at(-1)?.[1] ?? '(nothing)', /^Done: 3 missions\.$/, 'the last word is the session\'s end');
    });

    it('gives screen readers a control named for each mission and a named land box', async () => {
      await page.choose(missionPaths(['editor.dat', 'fixed.dat']));
      for (const [index, name] of /** @type {[number, string][]} */ ([[0, 'editor.dat'], [1, 'fixed.dat']])) {
        assert.ok(await browser.accessibleAs('button.full-size', index, {role: 'button', name: `Full size: land of ${name}`}),
                  `the full-size button of ${name} is named for it`);
        assert.ok(await browser.accessibleAs('.land', index, {role: 'region', name: `Land of ${name}`}),
                  `the land box of ${name} is a region named for it`);
      }
      assert.ok(await browser.accessibleAs('#status', 0, {role: 'status', name: ''}), 'the status is a status');
      assert.ok(await browser.accessibleAs('#download-all', 0, {role: 'button', name: 'Download all as zip'}));
      assert.ok(await browser.accessibleAs('#clear', 0, {role: 'button', name: 'Clear the list'}));
      // One state convention: the name stays, the pressed state changes.
      await browser.click('button.full-size', 0);
      assert.ok(await browser.accessibleAs('button.full-size', 0, {role: 'button', name: 'Full size: land of editor.dat'}),
                'the name stays when pressed');
      assert.deepEqual(await browser.evaluate(() => Array.from(document.querySelectorAll('button.full-size'),
        (b) => b.getAttribute('aria-pressed'))), ['true', 'false'], 'only the pressed one says so');
      await browser.click('button.full-size', 0);
    });

    // axe-core (context.mjs) on the page idle and on a row of every kind with a folder's, in the
    // dark scheme too where the engine is given it.
    it('passes axe-core on the page idle', async (t) => {
      await page.clear();
      await axeFindsNothing(t, 'the page idle');
    });

    it('passes axe-core on a row of every kind: repaired, failed, a name lost, refused, a folder\'s', async (t) => {
      const shown = await chooseRowsOfEveryKind(folder());
      assert.deepEqual(shown.map((row) => row.result), ['ok', 'fail', 'ok', 'refused', 'ok'], 'a row of every kind');
      assert.equal(shown[4].name, 'inside.dat', 'the folder\'s mission');
      assert.match(await browser.evaluate(() => document.querySelector('#folders li')?.textContent ?? '(none)'),
                   /^Folder Missions folder-\S+: 1 mission\. /, 'the folder\'s line');
      assert.ok(await browser.evaluate(() => document.querySelector('.lost button') !== null), 'a name lost, with its Repair again');
      await keepScreenshot(`rows-${engine}-${from}.png`);
      await axeFindsNothing(t, 'a row of every kind');
      if (browser.emulate) {
        await browser.emulate({colorScheme: 'dark'});
        try {
          await axeFindsNothing(t, 'a row of every kind, in the dark scheme');
        } finally {
          await browser.emulate({colorScheme: 'light'});
        }
      }
    });

    it('rings the land box as it rings every control, when the keyboard reaches it', async (t) => {
      await page.choose(missionPaths(['editor.dat']));
      // From the row's last download, the next stop is the land box.
      await browser.evaluate(() => /** @type {HTMLElement} */ (
        document.querySelectorAll('#missions li')[0].querySelectorAll('a.download')[1]).focus());
      await browser.press('#missions li:first-child a.download:last-of-type', 'Tab');
      const focused = await browser.evaluate(() => {
        const active = /** @type {Element} */ (document.activeElement);
        const style = getComputedStyle(active);
        return {land: active.classList.contains('land'), keyboard: active.matches(':focus-visible'),
                ring: `${style.outlineWidth} ${style.outlineStyle}`};
      });
      if (!focused.land || !focused.keyboard) {
        t.skip(`${browser.name}'s driven Tab did not ${focused.land ? 'count as the keyboard\'s' : 'move the'} ` +
               'focus to the land box');
        return;
      }
      assert.equal(focused.ring, '3px solid', 'the land box shows the page\'s 3 px ring');
    });

    /**
     * `work` on the page as a touch screen gives it, in a window of that size if given, where the
     * engine is driven as one; the test is skipped elsewhere.
     * @param {import('node:test').TestContext} t
     * @param {() => Promise<void>} work
     * @param {import('../browsers.mjs').Viewport} [viewport]
     */
    const onTouchScreen = async (t, work, viewport) => {
      const {emulate} = browser;
      if (!emulate) {
        t.skip(`${browser.name} is not driven as a touch screen here`);
        return;
      }
      await page.clear();
      if (viewport) await browser.setViewport(viewport);
      // A change of touch screen opens the page anew.
      /** @param {boolean} touch */
      const emulated = async (touch) => {
        await emulate({touch});
        await page.ready();
      };
      await emulated(true);
      try {
        await work();
      } finally {
        await emulated(false);
        if (viewport) await browser.setViewport({width: 1280, height: 900});
      }
    };

    it('tells a touch screen to choose missions, not drop them', async (t) => {
      await onTouchScreen(t, async () => {
        const shown = await browser.evaluate(() => ({
          drop: document.querySelector('.pointer-fine')?.checkVisibility(),
          choose: document.querySelector('.pointer-coarse')?.checkVisibility(),
          status: document.getElementById('status')?.textContent,
        }));
        assert.deepEqual(shown, {drop: false, choose: true, status: 'Ready. Choose missions.'});
      });
    });

    // A finger's target is 44 CSS pixels at least (WCAG 2.5.5): the file button, the selects,
    // every button and download link, at a phone's width.
    it('gives a finger targets of 44 pixels at least on a touch screen', async (t) => {
      await onTouchScreen(t, async () => {
        await chooseCodePage(1252);
        await page.chooseMissions([named('Карта'), path.join(missions, 'editor-head.dat')]);
        await page.rowsSettled(2);
        const targets = await browser.evaluate(() => Array.from(
          document.querySelectorAll('label.button, button, select, #missions a.download'), (target) => {
            const box = target.getBoundingClientRect();
            return {kind: target.matches('a') ? 'link' : target.tagName.toLowerCase(),
                    what: (target.textContent ?? '').trim().slice(0, 30) || target.id,
                    shown: target.getClientRects().length > 0,
                    width: box.width, height: box.height};
          }).filter((target) => target.shown));
        const overflow = await browser.evaluate(() => document.documentElement.scrollWidth - innerWidth);
        await keepScreenshot(`touch-phone-${engine}-${from}.png`);
        assert.deepEqual([...new Set(targets.map((target) => target.kind))].sort(),
                         ['button', 'label', 'link', 'select'], 'every kind of target is on the page');
        assert.deepEqual(targets.filter((target) => target.width < 44 || target.height < 44), [],
                         'no target smaller than 44 x 44 pixels');
        assert.ok(overflow <= 0, `nothing scrolls sideways (${overflow} px more)`);
      }, {width: 360, height: 740, deviceScaleFactor: 2});
    });

    it('saves the whole session as one zip that unzip and Python read back', async (t) => {
      const names = ['editor.dat', 'editor-head.dat', 'fixed.dat'];
      const paths = [...missionPaths(names), named('editor.dat')];
      const rows = await page.choose(paths);
      assert.deepEqual(rows.map((r) => r.result), ['ok', 'fail', 'ok', 'ok']);
      const got = await browser.download('#download-all');
      assert.ok(got && got.bytes, 'the zip downloads');
      assert.match(got.name, /^missionfix-\d{4}-\d\d-\d\d-\d{4}\.zip$/, 'named for the session');
      // The page is told nothing of the save itself: what it knows is said, and it ends there.
      const said = `Zip made and given to your browser to save: ${got.name}, 6 files, ` +
                   `${(got.bytes.length / 1048576).toFixed(1)} MiB.`;
      assert.equal(await status(), said, 'the status says the zip is made and handed over');
      const zip = path.join(folder(), got.name);
      fs.writeFileSync(zip, got.bytes);
      const tested = spawnSync('unzip', ['-t', zip], {encoding: 'utf8'});
      if (tested.error) {
        t.skip(`no unzip here (${tested.error.message})`);
        return;
      }
      assert.equal(tested.status, 0, `unzip -t: ${tested.stdout}${tested.stderr}`);
      const listed = spawnSync('python3', ['-c', `
import hashlib, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    print(json.dumps([[i.filename, hashlib.sha256(z.read(i)).hexdigest()] for i in z.infolist()]))
`, zip], {encoding: 'utf8'});
      assert.equal(listed.status, 0, `Python's zipfile: ${listed.stderr}`);
      /** @type {[string, string][]} */
      const entries = JSON.parse(listed.stdout);
      /** @param {string} file */
      const digest = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
      /** @type {string[]} */
      const expected = [];
      for (const name of ['editor.dat', 'fixed.dat', 'editor.dat']) {
        for (const output of [`${name}._at`, `${name}.bmp`]) expected.push(digest(path.join(nativeRuns, name, output)));
      }
      assert.deepEqual(entries.map(([, hash]) => hash), expected,
                       'every repaired copy and picture, in the rows\' order, byte for byte the program\'s');
      assert.deepEqual(entries.slice(0, 4).map(([name]) => name),
                       ['editor.dat._at', 'editor.dat.bmp', 'fixed.dat._at', 'fixed.dat.bmp']);
      assert.equal(new Set(entries.map(([name]) => name)).size, entries.length,
                   `a mission repaired twice is saved twice under names of its own (${entries.map(([n]) => n)})`);
    });

    // Names Windows refuses (a colon, a trailing full stop, characters it keeps for itself, a
    // device's name), which the browsers change in a single download: the zip's members are
    // named as the browser names each download, their bytes unchanged, the NAME chunk the
    // mission's name as it is.
    const windowsNames = [
      {mission: 'v1.2:hill', nameChunk: 'v1.2:hill', zipped: ['v1.2_hill._ll', 'v1.2_hill.bmp']},
      {mission: 'hill.', nameChunk: 'hill', zipped: ['hill.._l', 'hill..bmp']},
      {mission: 'a<b>c|d"e*f?.dat', nameChunk: 'a<b>c|d"e*f?', zipped: ['a_b_c_d_e_f_.dat._at', 'a_b_c_d_e_f_.dat.bmp']},
      // What Chromium does on Windows (an "_" before it); on other systems, browsers keep the name.
      {mission: 'nul.dat', nameChunk: 'nul', zipped: ['_nul.dat._at', '_nul.dat.bmp'], device: true},
      {mission: 'CON', nameChunk: 'CON', zipped: ['_CON._ON', '_CON.bmp'], device: true},
    ];
    it('names the zip\'s members as Windows can make them, as a browser names each download', async (t) => {
      const rows = await page.choose(windowsNames.map((c) => named(c.mission)));
      assert.deepEqual(rows.map((r) => r.line), windowsNames.map(() => 'OK!'));
      /** @type {{name: string, bytes: Buffer}[]} */
      const alone = [];
      for (let i = 0; i < rows.length; ++i) {
        for (const link of [0, 1]) {
          const got = await browser.download(downloadsOfRow(i), link);
          assert.ok(got && got.bytes, `${rows[i].name}: download ${link} completes`);
          alone.push({name: got.name, bytes: got.bytes});
        }
      }
      t.diagnostic(`${browser.name} saves the downloads as ${alone.map((a) => a.name).join(', ')}`);
      const got = await browser.download('#download-all');
      assert.ok(got && got.bytes, 'the zip downloads');
      const zip = path.join(folder(), `windows-${got.name}`);
      fs.writeFileSync(zip, got.bytes);
      const read = spawnSync('python3', ['-c', `
import hashlib, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    print(json.dumps([[i.filename, hashlib.sha256(z.read(i)).hexdigest(), z.read(i)[:64].hex()] for i in z.infolist()]))
`, zip], {encoding: 'utf8'});
      if (read.error) {
        t.skip(`no python3 here (${read.error.message})`);
        return;
      }
      assert.equal(read.status, 0, `Python's zipfile: ${read.stderr}`);
      /** @type {[string, string, string][]} */
      const members = JSON.parse(read.stdout);
      assert.deepEqual(members.map(([name]) => name), windowsNames.flatMap((c) => c.zipped),
                       'the members\' names: Windows\' refused characters as "_", no trailing full stop, ' +
                       'a device\'s name after "_"');
      /** @param {Buffer} bytes */
      const digest = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
      members.forEach(([name, hash], i) => {
        const {device} = windowsNames[Math.floor(i / 2)];
        assert.ok(alone[i].name === name || (device && `_${alone[i].name}` === name),
                  `${name}: named as ${browser.name} names the download (${alone[i].name})` +
                  (device ? ', or with the "_" it puts before a device\'s name on Windows' : ''));
        assert.equal(hash, digest(alone[i].bytes), `${name}: byte for byte the download's`);
      });
      windowsNames.forEach((c, i) => {
        const chunk = Buffer.from(members[2 * i][2], 'hex').subarray(28, 60);
        assert.equal(chunk.subarray(0, chunk.indexOf(0)).toString('latin1'), c.nameChunk,
                     `${c.mission}: the NAME chunk holds the mission's name as it is`);
      });
    });

    // What would be lost with the page: missions waiting or at work ("runs and their answers"
    // holds one at work), and repaired files not written into their folder: a browser tells the
    // page neither whether a download ended whole nor whether it was cancelled, so a download
    // clicked or a zip made is no file saved. A page of failures is left without a question.
    it('asks before it is left while it holds repaired files, downloads clicked or not, and only then', async () => {
      await page.clear();
      assert.equal(await leavingAsks(), false, 'an empty page is left without a question');
      await page.choose(missionPaths(['editor.dat', 'editor-head.dat', 'fixed.dat']));
      assert.equal(await leavingAsks(), true, 'a page with repaired files asks');
      for (const row of [0, 2]) {
        for (const link of [0, 1]) await browser.download(downloadsOfRow(row), link);
      }
      assert.equal(await leavingAsks(), true, 'every file downloaded: the browser never said it saved them whole');
      await browser.download('#download-all');
      assert.equal(await leavingAsks(), true, 'a zip made: the same');
      await page.choose(missionPaths(['editor-head.dat']));
      assert.equal(await leavingAsks(), false, 'a page of failures alone: no question');
      await page.clear();
      assert.equal(await leavingAsks(), false, 'after Clear: no question');
    });

    it('has the browser ask before a page with repaired files is left', async (t) => {
      if (!browser.leaveAsks) {
        t.skip(`${browser.name} here leaves a page without its question: the page's own answer is checked above`);
        return;
      }
      await page.choose(missionPaths(['editor.dat']));
      // A browser asks only for a page its user has used.
      await browser.click('button.full-size');
      assert.equal(await browser.leaveAsks(), true, 'the browser asks before the page is left');
      assert.equal((await page.rowsShown()).length, 1, 'staying keeps the row');
      await browser.click('button.full-size');
      await page.clear();
      assert.equal(await browser.leaveAsks(), false, 'a cleared page is left without a question');
      await page.ready();
    });

    it('revokes every address at Clear and empties the list', async () => {
      await page.clear();
      // The addresses the page makes and revokes from here on (an image loaded again from a
      // revoked address may still come from the engine's image cache, so that is no proof).
      await browser.evaluate(() => {
        /** @type {Set<string>} */
        const made = new Set();
        window.missionfixTestAddresses = made;
        const create = URL.createObjectURL;
        const revoke = URL.revokeObjectURL;
        URL.createObjectURL = (blob) => {
          const url = create(blob);
          made.add(url);
          return url;
        };
        URL.revokeObjectURL = (url) => {
          made.delete(url);
          revoke(url);
        };
      });
      await page.chooseMissions(missionPaths(['editor.dat', 'fixed.dat', 'editor-head.dat']));
      await page.rowsSettled(3);
      const shown = await browser.evaluate(() => Array.from(document.querySelectorAll('#missions a.download, #missions img'),
        (e) => e instanceof HTMLAnchorElement ? e.href : e instanceof HTMLImageElement ? e.src : '')
        .filter((url) => /** @type {Set<string>} */ (window.missionfixTestAddresses).has(url)).length);
      assert.equal(shown, 6, 'the two downloads and the picture of the two repaired missions are addresses the page made');
      await browser.click('#clear');
      const left = await browser.evaluate(() => ({
        rows: document.querySelectorAll('#missions li').length,
        session: document.getElementById('session')?.hidden,
        status: document.getElementById('status')?.textContent,
      }));
      assert.deepEqual(left, {rows: 0, session: true, status: 'Ready. Choose or drop missions.'});
      assert.deepEqual(await browser.evaluate(() => Array.from(/** @type {Set<string>} */ (window.missionfixTestAddresses))), [],
                       'every address the page made for the rows is revoked');
    });

    it('lets go of the missions at work or waiting at Clear, and repairs the next', async (t) => {
      const large = path.join(fs.mkdtempSync(path.join(folder(), 'large-')), 'large.dat');
      if (!largeMission(t, large, 128)) return;
      await page.clear();
      await page.chooseMissions([large, ...missionPaths(['fixed.dat', 'editor.dat'])]);
      // The large mission at work, the others waiting behind it.
      await browser.waitFor(() => document.querySelector('#missions li .line')?.textContent?.startsWith('working') ?? false,
                            [], {timeout: 60000});
      await browser.click('#clear');
      fs.rmSync(large);
      const rows = await page.choose(missionPaths(['editor.dat']));
      assert.deepEqual(rows.map((r) => r.line), ['OK!'], 'the mission chosen after Clear is repaired');
      await sleep(1000);
      assert.equal(await status(), 'Done: 1 mission.', 'the session is only what came after Clear');
      assert.equal(await browser.evaluate(() => document.querySelectorAll('#missions li').length), 1,
                   'no row of the cleared missions comes back');
    });

    it('gives back the memory of 60 missions at Clear', async (t) => {
      const sixty = fs.mkdtempSync(path.join(folder(), 'sixty-'));
      const paths = Array.from({length: 60}, (_, i) => {
        const file = path.join(sixty, `mission-${String(i + 1).padStart(2, '0')}.dat`);
        fs.linkSync(path.join(missions, 'editor.dat'), file);
        return file;
      });
      const settle = async () => {
        await sleep(1000);
        if (browser.collectGarbage) await browser.collectGarbage();
        await sleep(2000);
        return browser.memory();
      };
      /** @param {number} bytes */
      const mib = (bytes) => `${(bytes / 1048576).toFixed(0)} MiB`;
      await page.clear();
      const start = await settle();
      await page.choose(paths);
      const full = browser.memory();
      await browser.click('#clear');
      // The browser frees the files on its own time, later on a busy machine: measured again
      // for a while, until they are given back.
      /** @param {import('../browsers.mjs').Memory} m */
      const files = (m) => m.all - m.renderers;
      let cleared = await settle();
      for (let waited = 0; waited < 30 && browser.collectGarbage &&
                           files(cleared) - files(start) >= 16 * 1048576; waited += 3) {
        cleared = await settle();
      }
      /**
       * @param {string} what
       * @param {import('../browsers.mjs').Memory} m
       */
      const line = (what, m) => `${what} ${mib(m.all)}` + (m.renderers ? ` (renderers ${mib(m.renderers)})` : '');
      t.diagnostic(`${browser.name} memory of its processes: ${line('at the start', start)}, ` +
                   `${line('with 60 missions', full)}, ${line('after Clear', cleared)}`);
      if (!browser.collectGarbage) {
        t.skip(`${browser.name}'s garbage cannot be collected from the test: what it gives back is only reported`);
        return;
      }
      // Chromium keeps the files in its own process, apart from the page's renderer, whose
      // allocator keeps some of what it freed for later.
      assert.ok(files(full) - files(start) > 60 * 2 * 1048576,
                `the files of 60 missions are held while listed (${mib(files(full) - files(start))})`);
      assert.ok(files(cleared) - files(start) < 16 * 1048576,
                `the browser gives them back at Clear: ${mib(files(start))} at the start, ` +
                `${mib(files(cleared))} after`);
    });

    it('looks right with several missions, a failure and a long name, at phone width and dark', async (t) => {
      await page.choose([...missionPaths(['editor.dat', 'editor-head.dat']), named(`${'Долгое имя миссии '.repeat(6)}.dat`)]);
      await keepScreenshot(`session-${engine}-${from}.png`);
      await atPhoneWidth(t, (suffix) => keepScreenshot(`session-phone${suffix}.png`));
    });
  });
}
