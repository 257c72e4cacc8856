// The page's names against the shipped Windows program's, a few per code page: for each name of
// web/test/name_cases.json, runs WINDOWS_BUILD/missionfix.exe under wine in the locale whose
// ANSI code page is the case's, on a mission of that name in a folder of its own, and writes what
// the program made of the name (the NAME chunk's bytes, the repaired copy's name, the result
// line) to WINDOWS_BUILD/web-codepages.json. Then, where the page is built
// (WEB_BUILD/missionfix.html) and Chromium is installed, the page is given the same names under
// the same code pages (web/test/page_test.mjs --only names) and compared with it; otherwise that
// part is skipped with the reason, and `make test-web` compares with the file later. The tables
// themselves are compared with the Windows conversion character by character by the door's
// tests (tests/door/code_page_test.cpp); this is the page and the program end to end.
//
//   WINE_RUN=... WINE_DESCRIPTION=... node compare-web-codepages.mjs NATIVE_BUILD WINDOWS_BUILD [WEB_BUILD]
//
// WINE_RUN (the one file that starts a 32-bit Windows program) and WINE_DESCRIPTION come from
// scripts/wine-setup.sh, as at the end of scripts/test-windows.sh. Wine takes the ANSI code page
// from the Unix locale: each code page's is the one text/code_pages/code_pages.json gives it, and
// a code page whose locale cannot be made here is left out of the file and named as skipped.
// Exit status 0 when the page and the program agree, 1 otherwise.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {readCodePageList} from '../web/build/code_page_list.mjs';
import {resultLineOf} from '../web/test/result_line.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const [nativeArg, windowsArg, webArg] = process.argv.slice(2);
const native = path.resolve(nativeArg);
const windows = path.resolve(windowsArg);
const web = path.resolve(webArg ?? path.join(root, 'build-web'));
const program = path.join(windows, 'missionfix.exe');
const out = path.join(windows, 'web-codepages.json');
const wineRun = process.env.WINE_RUN ?? '';
const under = process.env.WINE_DESCRIPTION ?? '';

function fail(message) {
  console.error(`compare-web-codepages: ${message}`);
  process.exit(1);
}

if (!fs.existsSync(program)) fail(`${program} is missing (make windows builds it)`);
if (wineRun === '') {
  fail('WINE_RUN is not set: run it after scripts/wine-setup.sh, as scripts/test-windows.sh does');
}

// The locale of each code page, from the list of the pages the page offers.
const list = path.join(root, 'text/code_pages/code_pages.json');
let localeOf;
try {
  localeOf = new Map(readCodePageList(list).map(({codePage, locale}) => [codePage, locale]));
} catch (error) {
  fail(error.message);
}

function haveLocale(language) {
  const locales = spawnSync('locale', ['-a'], {encoding: 'utf8'}).stdout ?? '';
  return locales.split('\n').some((l) => new RegExp(`^${language}\\.utf-?8$`, 'i').test(l));
}

function ensureLocale(language) {
  if (!haveLocale(language)) {
    spawnSync('bash', [path.join(root, 'scripts/ensure-locales.sh'), language], {stdio: 'ignore'});
  }
  return haveLocale(language);
}

// What the program made of the name in the case's folder.
function madeOf(one, folder) {
  const line = resultLineOf(fs.readFileSync(path.join(folder, 'stdout.txt'), 'latin1'));
  const outputs = fs.readdirSync(folder).filter(
    (f) => f !== one.name && !f.endsWith('.txt') && !f.endsWith('.bmp'));
  const entry = {codePage: one.codePage, name: one.name, line};
  if (outputs.length === 1) {
    const bytes = fs.readFileSync(path.join(folder, outputs[0]));
    const chunk = bytes.subarray(28, 60);
    const end = chunk.indexOf(0);
    entry.copy = outputs[0];
    entry.nameChunk = Buffer.from(chunk.subarray(0, end < 0 ? 32 : end)).toString('hex');
  }
  return entry;
}

const cases = JSON.parse(fs.readFileSync(path.join(root, 'web/test/name_cases.json'), 'utf8')).cases;
const work = path.join(windows, 'web-codepages');
fs.rmSync(work, {recursive: true, force: true});
fs.mkdirSync(work, {recursive: true});
const mission = path.join(work, 'mission.dat');
if (spawnSync(path.join(native, 'tools/make-mission'), [mission], {stdio: 'inherit'}).status !== 0) {
  fail('make-mission failed');
}

const made = [];
const skipped = new Map();
cases.forEach((one, index) => {
  const language = localeOf.get(one.codePage);
  if (language === undefined) {
    skipped.set(one.codePage, `the page does not offer it (${list} does not list it)`);
    return;
  }
  if (!ensureLocale(language)) {
    skipped.set(one.codePage, `no locale ${language}.UTF-8 here`);
    return;
  }
  const folder = path.join(work, String(index));
  fs.mkdirSync(folder);
  fs.copyFileSync(mission, path.join(folder, one.name));
  const stdout = fs.openSync(path.join(folder, 'stdout.txt'), 'w');
  const stderr = fs.openSync(path.join(folder, 'stderr.txt'), 'w');
  spawnSync('timeout', ['60', wineRun, program, one.name], {
    cwd: folder, stdio: ['ignore', stdout, stderr],
    env: {...process.env, LC_ALL: `${language}.UTF-8`},
  });
  fs.closeSync(stdout);
  fs.closeSync(stderr);
  made.push(madeOf(one, folder));
});
fs.writeFileSync(out, JSON.stringify({program, under, cases: made}, null, 1) + '\n');
console.log(`compare-web-codepages: ${program} under ${under} on ${made.length} names, in ${out}`);
for (const [codePage, why] of skipped) {
  console.log(`SKIPPED: code page ${codePage} not compared with the Windows program: ${why}`);
}

// Where the name cases give the bytes, the program must write them too.
let differ = 0;
for (const entry of made) {
  const one = cases.find((c) => c.codePage === entry.codePage && c.name === entry.name);
  for (const field of ['nameChunk', 'copy']) {
    if (one[field] !== undefined && one[field] !== entry[field]) {
      console.error(`code page ${one.codePage}, ${one.name}: the Windows program's ${field} is ` +
                    `${entry[field]}, name_cases.json says ${one[field]}`);
      ++differ;
    }
  }
}
if (differ > 0) fail(`${differ} names differ from name_cases.json (see above)`);

const page = path.join(web, 'missionfix.html');
if (!fs.existsSync(page)) {
  console.log(`SKIPPED: the page not compared with the Windows program's names: ${page} is ` +
              `not built (make web); make test-web compares it with ${out}`);
  process.exit(0);
}
const chromium = process.env.CHROMIUM ?? '/usr/bin/chromium';
if (!fs.existsSync(chromium) || !fs.existsSync(path.join(root, 'web/test/node_modules/puppeteer-core'))) {
  console.log('SKIPPED: the page not compared with the Windows program\'s names: no Chromium or ' +
              `puppeteer-core here (make test-web installs them and compares with ${out})`);
  process.exit(0);
}
const pageWork = path.join(work, 'page');
fs.mkdirSync(path.join(pageWork, 'missions'), {recursive: true});
fs.copyFileSync(mission, path.join(pageWork, 'missions/editor.dat'));
const compared = spawnSync('node', [path.join(root, 'web/test/page_test.mjs'), '--page', page,
                                    '--native', program, '--work', pageWork, '--artifacts',
                                    pageWork, '--only', 'names', '--exe-names', out],
                           {stdio: 'inherit'});
process.exit(compared.status ?? 1);
