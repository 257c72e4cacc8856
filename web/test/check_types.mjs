// @ts-check
// The type check of the page's modules, its tests and the build's scripts: tsc over each
// web/tsconfig*.json and web/test/tsconfig.json, every error printed, failing when any is found.
// typescript is the page's tests' own (web/package-lock.json, which `make test` installs); where
// it is not installed the check cannot run, and says so with the status CTest takes for a skip.
//
//   node web/test/check_types.mjs
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const tsc = path.join(web, 'node_modules', 'typescript', 'bin', 'tsc');
const kSkipped = 77;
if (!fs.existsSync(tsc)) {
  console.log(`skipped: no typescript in ${path.dirname(path.dirname(tsc))} ` +
              '(bash scripts/web-test-tools.sh installs it, as make test does)');
  process.exit(kSkipped);
}
const configs = [...fs.readdirSync(web).filter((name) => /^tsconfig.*\.json$/.test(name)).sort(),
                 path.join('test', 'tsconfig.json')];
let failed = false;
for (const config of configs) {
  const version = spawnSync(process.execPath, [tsc, '--version'], {encoding: 'utf8'}).stdout.trim();
  console.log(`tsc --noEmit -p web/${config} (${version}, node ${process.version})`);
  const run = spawnSync(process.execPath, [tsc, '--noEmit', '-p', path.join(web, config)], {stdio: 'inherit'});
  if (run.status !== 0) failed = true;
}
process.exit(failed ? 1 : 0);
