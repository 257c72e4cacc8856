// @ts-check
// The page's site form, made from the site's page (missionfix-site.html, which make_page.mjs
// puts together as the one file, with the site's script, web/site/main.js, as its own) by the
// page's build: the folder that `make dist` packs as missionfix-VERSION-site.zip, to be served
// from a web address, where the page can be installed as an app and works without a network
// after its first visit.
//
//   node make_site.mjs --page missionfix-site.html --version VERSION --icons SIDE,SIDE... --out SITE
//
// SITE holds the icons already (icon-SIDE.png of each side, drawn by make-icon, the smallest
// first); this writes beside them:
//   index.html              the page, with what the site adds in its head: its icon for a home
//                           screen, the page's colours for the browser's title bar, and a content
//                           policy that lets the page ask its own origin for its manifest, icons
//                           and service worker; nothing else, so it repairs as the one file does
//   manifest.webmanifest    name, icons, the page's colours, standalone, its file handlers
//   sw.js                   the service worker (web/site/sw.js, bundled), given the release it
//                           keeps: each file's path, type and SHA-256, and the release's id,
//                           which changes with any byte of them, so that a browser takes a new
//                           release for an update of the worker; the id names the release's
//                           cache after the site's folder, and so holds no "/"
//
// The same bytes from the same inputs. The tests make a new release with it from a changed page,
// and workers of a release changed (workerOf).
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {parseArgs} from 'node:util';
import {bundle, kWeb} from './bundle.mjs';

// What the file handlers take: the editor's missions, under a type of their own (a browser
// registers the type with the system for the extension; a common type such as
// application/octet-stream would offer the app for every binary file).
export const missionType = 'application/x-skirlwade-mission';
export const missionExtensions = ['.dat'];

/**
 * The page's colours, light and dark, as page.css sets them (its --back, the page's background).
 * @param {string} css
 */
export function pageColours(css) {
  const dark = css.indexOf('@media (prefers-color-scheme: dark)');
  const back = (/** @type {string} */ part) => {
    const found = /--back:\s*(#[0-9a-fA-F]{6})\s*;/.exec(part);
    if (!found) throw new Error('page.css sets no --back colour of six hex digits');
    return found[1].toLowerCase();
  };
  if (dark < 0) throw new Error('page.css has no dark scheme');
  return {light: back(css.slice(0, dark)), dark: back(css.slice(dark))};
}

/**
 * The content policy with each source added to its directive (the directive made when missing).
 * @param {string} policy
 * @param {Record<string, string>} added
 */
export function widenedPolicy(policy, added) {
  const directives = policy.split(';').map((d) => d.trim()).filter((d) => d !== '');
  for (const [name, source] of Object.entries(added)) {
    const at = directives.findIndex((d) => d.split(/\s+/)[0] === name);
    if (at < 0) {
      // Before connect-src, where the policy says what the page may ask for.
      const before = directives.findIndex((d) => d.startsWith('connect-src'));
      directives.splice(before < 0 ? directives.length : before, 0, `${name} ${source}`);
    } else if (!directives[at].split(/\s+/).includes(source)) {
      directives[at] += ` ${source}`;
    }
  }
  return directives.join('; ');
}

/**
 * The site's page made from the site's one file, with the head it adds.
 * @param {string} page
 * @param {{colours: {light: string, dark: string}, icons: number[]}} site
 */
export function sitePage(page, {colours, icons}) {
  /** @param {string} what */
  const fail = (what) => {
    throw new Error(`make_site: the page has no ${what}`);
  };
  const policy = /(<meta http-equiv="Content-Security-Policy" content=")([^"]*)(">)/;
  if (!policy.test(page)) fail('content policy');
  // The page's own origin for the manifest, the icons (a browser fetches a manifest's icons
  // under the page's img-src) and the service worker; nothing else.
  page = page.replace(policy, (_, open, content, close) =>
    open + widenedPolicy(content, {'worker-src': "'self'", 'img-src': "'self'", 'manifest-src': "'self'"}) + close);
  // The manifest is named by the site's script, from an http or https address only: from
  // file:// a browser refuses to read it, and says so in the console.
  const head = [
    `<link rel="apple-touch-icon" href="icon-${icons[0]}.png">`,
    `<meta name="theme-color" media="(prefers-color-scheme: light)" content="${colours.light}">`,
    `<meta name="theme-color" media="(prefers-color-scheme: dark)" content="${colours.dark}">`,
  ].join('\n');
  if (!page.includes('</head>')) fail('head');
  return page.replace('</head>', `${head}\n</head>`);
}

/**
 * The site's web app manifest.
 * @param {{colours: {light: string, dark: string}, icons: number[]}} site
 */
export function manifestOf({colours, icons}) {
  return {
    name: 'missionfix',
    short_name: 'missionfix',
    description: 'Repairs a mission saved by the Skirlwade mission editor and draws its land, ' +
                 'here, in the browser: nothing is uploaded.',
    start_url: './',
    scope: './',
    display: 'standalone',
    background_color: colours.light,
    theme_color: colours.light,
    icons: icons.map((side) => ({src: `icon-${side}.png`, sizes: `${side}x${side}`, type: 'image/png'})),
    // All the missions opened at once reach one window, and an open window takes those opened
    // later: the session goes on there, with the folders the user gave it.
    file_handlers: [{action: './', accept: {[missionType]: missionExtensions}, launch_type: 'single-client'}],
    launch_handler: {client_mode: ['focus-existing', 'auto']},
  };
}

/** @param {Buffer | string} bytes */
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

/** @typedef {import('../site/release.js').Release} Release */

/**
 * The service worker of a release: web/site/sw.js bundled, serving it.
 * @param {Release} release
 */
export function workerOf(release) {
  return bundle([
    'import {serveRelease} from \'./site/sw.js\';',
    `serveRelease(${JSON.stringify(release, null, 2)});`,
  ].join('\n'), {name: 'sw.js'});
}

/**
 * Writes the site's files into `out`, which holds the icons: answers the release.
 * @param {{page: string, version: string, icons: number[], out: string}} options
 * @returns {Release}
 */
export function makeSite({page, version, icons, out}) {
  if (!/^[^\s/]+$/.test(version)) throw new Error(`make_site: the version "${version}" holds a "/" or a space`);
  const css = fs.readFileSync(path.join(kWeb, 'page', 'page.css'), 'utf8');
  const colours = pageColours(css);
  const files = [
    {path: 'index.html', type: 'text/html; charset=utf-8',
     bytes: sitePage(fs.readFileSync(page, 'utf8'), {colours, icons})},
    {path: 'manifest.webmanifest', type: 'application/manifest+json',
     bytes: JSON.stringify(manifestOf({colours, icons}), null, 2) + '\n'},
  ];
  for (const {path: name, bytes} of files) fs.writeFileSync(path.join(out, name), bytes);
  const release = releaseOf(out, version, icons);
  fs.writeFileSync(path.join(out, 'sw.js'), workerOf(release));
  return release;
}

/**
 * The release of the site's files in `out` as they are: each file the worker keeps (all but
 * itself and README.txt) with its type and SHA-256, and the id of the version and their list.
 * @param {string} out
 * @param {string} version
 * @param {number[]} icons
 * @returns {Release}
 */
export function releaseOf(out, version, icons) {
  const kept = [{path: 'index.html', type: 'text/html; charset=utf-8'},
                {path: 'manifest.webmanifest', type: 'application/manifest+json'},
                ...icons.map((side) => ({path: `icon-${side}.png`, type: 'image/png'}))]
    .map((file) => ({...file, sha256: sha256(fs.readFileSync(path.join(out, file.path)))}));
  const id = `${version}-${sha256(JSON.stringify(kept)).slice(0, 16)}`;
  return {version, id, files: kept};
}

/**
 * Whether the site in `folder` is one build's: its service worker keeps exactly the files beside
 * it (a site of two builds would never be kept for use offline). Throws, saying what differs.
 * @param {string} folder
 * @param {string} version
 */
export function checkSite(folder, version) {
  const manifest = JSON.parse(fs.readFileSync(path.join(folder, 'manifest.webmanifest'), 'utf8'));
  const icons = manifest.icons.map((/** @type {{sizes: string}} */ icon) => Number(icon.sizes.split('x')[0]));
  const release = releaseOf(folder, version, icons);
  if (fs.readFileSync(path.join(folder, 'sw.js'), 'utf8') !== workerOf(release)) {
    throw new Error(`${folder}/sw.js does not keep the files beside it (release ${release.id}): make web again`);
  }
  return release;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const {values} = parseArgs({options: {page: {type: 'string'}, version: {type: 'string'},
                                        icons: {type: 'string'}, out: {type: 'string'},
                                        check: {type: 'string'}}});
  if (values.check && values.version) {
    // node make_site.mjs --check SITE --version VERSION: the release a site's worker keeps, said.
    try {
      const release = checkSite(values.check, values.version);
      console.log(`${values.check}: release ${release.id}, ${release.files.length} files kept`);
    } catch (error) {
      console.error(`make_site: ${error instanceof Error ? error.message : error}`);
      process.exit(1);
    }
    process.exit(0);
  }
  const icons = (values.icons ?? '').split(',').filter((side) => side !== '').map(Number);
  if (!values.page || !values.version || !values.out || icons.length === 0 ||
      !icons.every((side, i) => Number.isInteger(side) && side > (icons[i - 1] ?? 0))) {
    throw new Error('usage: node make_site.mjs --page missionfix-site.html --version VERSION ' +
                    '--icons SIDE,SIDE... (the smallest first) --out SITE\n' +
                    '       node make_site.mjs --check SITE --version VERSION');
  }
  makeSite({page: values.page, version: values.version, icons, out: values.out});
}
