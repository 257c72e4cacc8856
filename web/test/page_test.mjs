// @ts-check
// The page's end-to-end tests, on node's own test runner: missionfix.html in one browser engine
// (browsers.mjs), used as a user would (missions in through the file button or a drop,
// downloads out through the browser's downloads, what the page shows), and compared with the
// program. The browser, the page and what the parts share are page/context.mjs's; each part is
// a file of page/, by what it tests, run here in one browser in this order.
//
//   node --test-reporter=tap page_test.mjs --engine chromium|firefox|webkit --from file|http
//        --page missionfix.html --native missionfix --work FOLDER --artifacts FOLDER
//        [--sample N] [--exe-names FILE] [--site FOLDER]
//
// --from http serves the page from 127.0.0.1 (serve_page.mjs), which records every request
// that reaches it. --sample N compares the fuzzing seeds and N of the other missions (spread
// over them) instead of every mission. --exe-names: what the shipped Windows program made of the
// names of name_cases.json under wine (scripts/compare-web-codepages.sh writes it), which the
// page's names are compared with too. A part alone: node --test-name-pattern='names in code
// pages' page_test.mjs ...; --only names stands for that (scripts/compare-web-codepages.sh
// runs that part so). --site: the page's site form (make_site.mjs), which site_test.mjs tests in
// a browser of its own, in the runs of Chromium and of the other engines from 127.0.0.1.
// FOLDER/missions/ holds the missions; FOLDER/native/NAME/ what the program wrote for NAME,
// run there as `missionfix NAME </dev/null` (scripts/test-web.sh makes both).
import {spawnSync} from 'node:child_process';
import {describe} from 'node:test';
import {fileURLToPath} from 'node:url';
import {parseArgs} from 'node:util';

const {values: options} = parseArgs({strict: false, options: {'only': {type: 'string'}}});
// --only names: this file again, under the test runner's own choice of tests by name.
if (options.only !== undefined) {
  if (options.only !== 'names') throw new Error(`page_test.mjs: --only takes names, not ${options.only}`);
  const rest = process.argv.slice(2).filter((arg, i, all) => arg !== '--only' && all[i - 1] !== '--only' &&
                                                          arg !== '--only=names');
  const run = spawnSync(process.execPath, ['--test-reporter=tap', '--test-name-pattern=names in code pages',
                                           fileURLToPath(import.meta.url), ...rest], {stdio: 'inherit'});
  process.exit(run.status ?? 1);
}
// The browser starts as the context is loaded: after the choice above, which may leave it to a
// run of its own.
const {browser, compareRow, engine, from, missions, nativeRuns, artifacts, pageFile, options: all} =
  await import('./page/context.mjs');
const {describeSite} = await import('./site_test.mjs');
const {describeCompare} = await import('./page/compare.mjs');
const {describeBasics} = await import('./page/basics.mjs');
const {describeNames} = await import('./page/names.mjs');
const {describeLand} = await import('./page/land.mjs');
const {describeSession} = await import('./page/session.mjs');
const {describeLanguages} = await import('./page/languages.mjs');
const {describeHundreds} = await import('./page/hundreds.mjs');
const {describeRuns} = await import('./page/runs.mjs');
const {describeSinks} = await import('./page/sinks.mjs');
const {describeFolders} = await import('./page/folders.mjs');
const {describeOutputs} = await import('./page/outputs.mjs');
const {describeWholeRun} = await import('./page/whole_run.mjs');

describe(`${browser.name} ${browser.version}, the page from ${from === 'http' ? '127.0.0.1' : 'file://'}`, () => {
  describeCompare();

  describeBasics();

  describeNames();

  describeLand();

  describeSession();

  describeLanguages();

  describeHundreds();

  describeRuns();

  describeSinks();

  describeFolders();

  describeOutputs();

  // The site form, in a browser of its own: once an engine, in its run from 127.0.0.1 (Chromium's
  // from file:// serves it too).
  if (engine === 'chromium' || from === 'http') {
    describeSite({engine, pageFile, site: all.site, missions, nativeRuns, artifacts, compareRow});
  }

  describeWholeRun();
});
