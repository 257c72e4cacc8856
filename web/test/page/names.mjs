// @ts-check
// The page's end-to-end tests, one part of them: names in code pages. page_test.mjs runs the
// parts in one browser, over what context.mjs gives them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, describe, it} from 'node:test';
import {browser, chooseCodePage, downloadsOfRow, missions, once, options, page} from './context.mjs';

export function describeNames() {
  // The NAME chunk and the repaired copy's name. Expected bytes, where name_cases.json gives
  // them, are those of the code-page tables of text/code_pages/ (Windows' own conversion); with
  // --exe-names, every case the Windows program ran under wine is compared with what it wrote
  // too.
  describe('names in code pages', () => {
    /**
     * A name of name_cases.json under a code page, and the NAME chunk's bytes (in hexadecimal)
     * and the copy's name the tables give for it, where they do.
     * @typedef {{codePage: number, name: string, nameChunk?: string, copy?: string}} NameCase
     * What the Windows program made of one under wine (scripts/compare-web-codepages.mjs).
     * @typedef {NameCase & {line: string}} ExeCase
     * @typedef {{program: string, under: string, cases: ExeCase[]}} ExeNames
     */
    /** @type {NameCase[]} */
    const nameCases = JSON.parse(
      fs.readFileSync(new URL('../name_cases.json', import.meta.url), 'utf8')).cases;
    /** @type {ExeNames | null} */
    const exeNames = options['exe-names'] ?
      JSON.parse(fs.readFileSync(options['exe-names'], 'utf8')) : null;
    /** @param {NameCase} one */
    const sameCase = (one) => (/** @type {NameCase} */ other) =>
      other.codePage === one.codePage && other.name === one.name;
    /** @param {NameCase} one */
    const exeOf = (one) => exeNames?.cases.find(sameCase(one));
    /** @param {NameCase} one */
    const titleOf = (one) => `code page ${one.codePage}: ${one.name}`;
    // What of each case of the Windows program's file the page was compared with: its line,
    // copy's name and NAME chunk, by the case's title, as each comparison passes.
    /** @type {Map<string, Set<string>>} */
    const comparedWithExe = new Map();
    const folder = once(() => fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-names-')));
    after(() => fs.rmSync(folder(), {recursive: true, force: true}));
    for (const one of nameCases) {
      const exe = exeOf(one);
      const title = titleOf(one);
      const skip = one.nameChunk === undefined && !exe &&
                   'nothing to compare with but the Windows program, whose names are not here';
      it(title, {skip}, async () => {
        const compared = new Set();
        if (exe) comparedWithExe.set(title, compared);
        const caseFolder = fs.mkdtempSync(path.join(folder(), 'case-'));
        const mission = path.join(caseFolder, one.name);
        fs.copyFileSync(path.join(missions, 'editor.dat'), mission);
        await chooseCodePage(one.codePage);
        const [row] = await page.choose([mission]);
        if (exe) {
          assert.equal(row.line, exe.line, `${title}: the line is the Windows program's`);
          compared.add('line');
        }
        assert.equal(row.line, 'OK!', `${title}: repaired`);
        if (one.copy !== undefined) assert.equal(row.links[0], one.copy, `${title}: the repaired copy's name`);
        if (exe) {
          assert.equal(row.links[0], exe.copy, `${title}: the repaired copy is named as the Windows program names it`);
          compared.add('copy');
        }
        const got = await browser.download(downloadsOfRow(0), 0);
        assert.ok(got && got.bytes, `${title}: the repaired copy downloads`);
        assert.equal(got.bytes.subarray(20, 24).toString('latin1'), 'NAME', `${title}: a NAME chunk`);
        const nameChunk = got.bytes.subarray(28, 60);
        const end = nameChunk.indexOf(0);
        const bytes = Buffer.from(nameChunk.subarray(0, end < 0 ? 32 : end)).toString('hex');
        if (one.nameChunk !== undefined) assert.equal(bytes, one.nameChunk, `${title}: the NAME chunk's bytes`);
        if (exe) {
          assert.equal(bytes, exe.nameChunk, `${title}: the NAME chunk holds the Windows program's bytes`);
          compared.add('nameChunk');
        }
      });
    }
    // After the cases: every name the Windows program wrote under wine was given to the page,
    // and its line, copy's name and NAME chunk compared with the program's.
    const noExe = !exeNames ? 'no --exe-names file (make test-windows writes ' +
                              'build-win32/web-codepages.json where wine runs it)' :
      exeNames.cases.length === 0 && `${options['exe-names']} holds no names: the Windows ` +
                                     'program ran under no code page\'s locale';
    it('are compared with the Windows program', {skip: noExe}, (t) => {
      assert.ok(exeNames, 'the names of --exe-names');
      t.diagnostic(`names compared with ${exeNames.program} under ${exeNames.under} ` +
                   `(${exeNames.cases.length} names, from ${options['exe-names']})`);
      const left = exeNames.cases.flatMap((exe) => {
        const title = titleOf(exe);
        if (!nameCases.some(sameCase(exe))) return [`${title}: not a case of name_cases.json, so never given to the page`];
        const compared = comparedWithExe.get(title);
        if (!compared) return [`${title}: not run`];
        const missing = ['line', 'copy', 'nameChunk'].filter((what) => !compared.has(what));
        return missing.length > 0 ? [`${title}: ${missing.join(', ')} not found the same as the program's`] : [];
      });
      assert.deepEqual(left, [], 'every name of the Windows program\'s file is compared with the page');
    });
    after(() => chooseCodePage(1252).catch(() => {}));
  });
}
