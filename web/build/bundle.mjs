// @ts-check
// The page's scripts bundled: ES modules joined by esbuild (Debian's esbuild, run as a program)
// into one script of the form a <script> element or a worker runs, the same bytes from the same
// sources. Each bundle starts from an entry of a few lines that the build writes (the modules it
// imports and the data it hands them: the list of code pages, the packed tables, a release),
// given to esbuild on its standard input and resolved from web/.
//
// What a bundle names of the build folder (the core's module, which emscripten wrote there) is
// named for its file alone, so that two builds in other folders give the same bytes.
import {spawnSync} from 'node:child_process';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

/** The folder of the page's sources, which the entries' imports start from. */
export const kWeb = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

/**
 * The bundle of `entry` (an ES module's text, its imports relative to web/).
 * @param {string} entry
 * @param {{name: string, outside?: string[]}} options  the bundle's name, for esbuild's
 *   messages; the files outside web/ that it imports by their paths
 * @returns {string}
 */
export function bundle(entry, {name, outside = []}) {
  const esbuild = process.env.ESBUILD ?? 'esbuild';
  const made = spawnSync(esbuild, ['--bundle', '--format=iife', '--target=es2022', '--charset=utf8',
                                   '--minify-whitespace',
                                   '--legal-comments=none', '--log-level=warning',
                                   `--sourcefile=${name}`],
                         {cwd: kWeb, input: entry, encoding: 'utf8', maxBuffer: 64 * 1024 * 1024});
  if (made.error) throw new Error(`${esbuild} could not run: ${made.error.message}`);
  if (made.status !== 0 || made.stderr.trim() !== '') {
    throw new Error(`${esbuild} on ${name} (status ${made.status}):\n${made.stderr}`);
  }
  let script = made.stdout;
  for (const file of outside) {
    script = script.replaceAll(path.relative(kWeb, file).split(path.sep).join('/'), path.basename(file));
  }
  return script;
}

/**
 * A module's text as an import of an entry: a string JavaScript reads as the path.
 * @param {string} file
 */
export function importPath(file) {
  return JSON.stringify(file.split(path.sep).join('/'));
}

/**
 * Inside a script element, the HTML parser ends the script at "</script" and treats "<!--"
 * specially; in the page's scripts and data both can only be in strings, comments or regular
 * expressions, where "\u003c" is the same "<" to JavaScript and to JSON.
 * @param {string} text
 */
export function inertInScript(text) {
  return text.replace(/<(?=\/script|!--)/gi, '\\u003c');
}
