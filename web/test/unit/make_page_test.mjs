// @ts-check
// How the page is put together (web/build/make_page.mjs, bundle.mjs): the placeholders of
// page.html filled in one pass, each named one made; what goes into a script element kept inert
// there and the same to JavaScript and JSON; the bundles of esbuild the same bytes from the same
// sources, naming nothing of the build folder.
//
//   node --test web/test/unit/
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {describe, test} from 'node:test';
import {bundle, importPath, inertInScript} from '../../build/bundle.mjs';
import {fillPage} from '../../build/make_page.mjs';
import {checkSite, makeSite} from '../../build/make_site.mjs';

describe('the page put together', () => {
  test('each placeholder filled in one pass: what is put in is never read again', () => {
    const page = fillPage('<title>missionfix @VERSION@</title><style>@STYLE@</style><p>@VERSION@</p>',
                          {VERSION: '1.0.0', STYLE: 'a::after { content: "@VERSION@"; }'});
    assert.equal(page, '<title>missionfix 1.0.0</title><style>a::after { content: "@VERSION@"; }</style><p>1.0.0</p>');
  });

  test('a placeholder the build makes nothing for, or a part with no place, fails the build', () => {
    assert.throws(() => fillPage('@STYLE@ @SCRIPT@', {STYLE: ''}), /names @SCRIPT@/);
    assert.throws(() => fillPage('@STYLE@', {STYLE: '', CORE_WASM: ''}), /no place for @CORE_WASM@/);
  });

  test('a script\'s "</script" and "<!--" are kept from the HTML parser, the same to JavaScript and JSON', () => {
    const script = 'globalThis.said = ["</script>", "<!-- x -->", `</SCRIPT `, /<\\/script/.source]; // </script>';
    const inert = inertInScript(script);
    assert.ok(!/<\/script|<!--/i.test(inert), inert);
    const scope = /** @type {{said?: string[]}} */ (globalThis);
    new Function(inert)();
    assert.deepEqual(scope.said, ['</script>', '<!-- x -->', '</SCRIPT ', '<\\/script']);
    delete scope.said;
    const data = JSON.stringify({title: '</script><!--'});
    assert.deepEqual(JSON.parse(inertInScript(data)), {title: '</script><!--'});
  });
});

const noEsbuild = spawnSync(process.env.ESBUILD ?? 'esbuild', ['--version']).status === 0 ? false :
  'no esbuild to bundle with (Debian\'s esbuild; make web installs it)';

describe('the bundles', {skip: noEsbuild}, () => {
  test('one script of the modules, the same bytes twice, naming a file outside web/ by its name alone', () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-bundle-'));
    try {
      const outside = path.join(folder, 'build-web', 'core.js');
      fs.mkdirSync(path.dirname(outside));
      fs.writeFileSync(outside, 'module.exports = function core() { return 7; };\n');
      const entry = [`import core from ${importPath(outside)};`,
                     'import {Words} from \'./page/words/words.js\';',
                     'globalThis.bundled = [core(), new Words(\'en\', {a: \'{n} b\'}).say(\'a\', {n: 1500})];'].join('\n');
      const first = bundle(entry, {name: 'test.js', outside: [outside]});
      assert.equal(bundle(entry, {name: 'test.js', outside: [outside]}), first);
      assert.ok(!first.includes(folder), 'nothing of the build folder is named');
      assert.match(first, /core\.js/);
      assert.match(first, /^\(\(\) ?=> ?\{/, 'one function run at once: nothing left global but what it sets');
      const scope = /** @type {{bundled?: unknown[]}} */ (globalThis);
      new Function(first)();
      assert.deepEqual(scope.bundled, [7, '1,500 b']);
      delete scope.bundled;
    } finally {
      fs.rmSync(folder, {recursive: true, force: true});
    }
  });

  test('a site\'s worker keeps exactly the files beside it, and a file of another build is found', () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-site-'));
    try {
      const page = path.join(folder, 'missionfix-site.html');
      fs.writeFileSync(page, '<!DOCTYPE html><html lang="en"><head><meta http-equiv="Content-Security-Policy" ' +
                             'content="default-src \'none\'; connect-src \'none\'"><title>missionfix 9.9.9</title></head>' +
                             '<body><script>1</script></body></html>');
      const site = path.join(folder, 'site');
      fs.mkdirSync(site);
      for (const side of [192, 512]) fs.writeFileSync(path.join(site, `icon-${side}.png`), `icon ${side}`);
      const made = makeSite({page, version: '9.9.9', icons: [192, 512], out: site});
      assert.deepEqual(checkSite(site, '9.9.9'), made);
      fs.writeFileSync(path.join(site, 'icon-512.png'), 'an icon of another build');
      assert.throws(() => checkSite(site, '9.9.9'), /does not keep the files beside it/);
    } finally {
      fs.rmSync(folder, {recursive: true, force: true});
    }
  });

  test('a module that does not resolve fails with esbuild\'s words', () => {
    assert.throws(() => bundle('import {nothing} from \'./page/no_such_module.js\';', {name: 'broken.js'}),
                  /no_such_module/);
  });
});
