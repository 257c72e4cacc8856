// The page's speed against the program's, in one run on the same files (make bench): with the
// page loaded and its worker ready (as a user's page is, loaded once for many missions), the
// time from the mission handed to the page (the file button's change event) until its row
// shows the result line and the downloads, measured by the page's own clock; against the
// program's whole run on the same mission (started, repaired, picture written, exited), as a
// ratio; and the peak memory of the browser's processes while it worked.
//
//   node bench_page.mjs --page missionfix.html --native missionfix --work FOLDER MISSION...
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {pathToFileURL} from 'node:url';
import puppeteer from 'puppeteer-core';

const args = process.argv.slice(2);
const options = {};
const files = [];
for (let i = 0; i < args.length; ++i) {
  if (args[i].startsWith('--')) options[args[i].slice(2)] = args[++i];
  else files.push(path.resolve(args[i]));
}
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'missionfix-bench-'));
const browser = await puppeteer.launch({
  executablePath: chromium, headless: true, userDataDir: profile, protocolTimeout: 600000,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
console.log(`page ${options.page} under ${await browser.version()}; program ${options.native}`);

// The resident memory of the browser's processes, summed, in bytes: all of them, and the
// renderers alone (the page and its worker run in one; the browser's own process keeps the
// Blobs the page makes).
const root = browser.process().pid;
function browserMemory() {
  const pids = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,rss=,args=']).toString().trim().split('\n')
    .map((line) => {
      const [pid, ppid, rss, ...args] = line.trim().split(/\s+/);
      return {pid: Number(pid), ppid: Number(ppid), rss: Number(rss) * 1024,
              renderer: args.includes('--type=renderer')};
    });
  const family = new Set([root]);
  for (let grown = true; grown;) {
    grown = false;
    for (const {pid, ppid} of pids) {
      if (family.has(ppid) && !family.has(pid)) { family.add(pid); grown = true; }
    }
  }
  const ours = pids.filter(({pid}) => family.has(pid));
  return {all: ours.reduce((sum, p) => sum + p.rss, 0),
          renderers: ours.filter((p) => p.renderer).reduce((sum, p) => sum + p.rss, 0)};
}
const mib = (bytes) => (bytes / 1048576).toFixed(0) + ' MiB';

const page = await browser.newPage();
await page.goto(pathToFileURL(path.resolve(options.page)).href);
await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Ready'));
const idle = browserMemory();
for (const file of files) {
  const name = path.basename(file);
  const folder = fs.mkdtempSync(path.join(options.work, 'native-'));
  fs.copyFileSync(file, path.join(folder, name));
  let start = process.hrtime.bigint();
  execFileSync(path.resolve(options.native), [name], {cwd: folder, stdio: ['ignore', 'pipe', 'pipe']});
  const nativeSeconds = Number(process.hrtime.bigint() - start) / 1e9;
  fs.rmSync(folder, {recursive: true, force: true});

  await page.evaluate(() => document.getElementById('missions').replaceChildren());
  const peak = {all: 0, renderers: 0};
  const sample = () => {
    const now = browserMemory();
    peak.all = Math.max(peak.all, now.all);
    peak.renderers = Math.max(peak.renderers, now.renderers);
  };
  const sampler = setInterval(sample, 50);
  // The page's own clock: when the file button hands it the mission, and when the row first
  // shows the result line and, on OK!, both downloads.
  await page.evaluate(() => {
    window.benchHanded = null;
    window.benchShown = null;
    document.getElementById('files').addEventListener(
      'change', () => { window.benchHanded = performance.now(); }, {capture: true, once: true});
    const list = document.getElementById('missions');
    const watch = new MutationObserver(() => {
      const row = list.querySelector('li[data-result]');
      if (row && (row.dataset.result !== 'ok' || row.querySelectorAll('a.download').length === 2)) {
        window.benchShown = performance.now();
        watch.disconnect();
      }
    });
    watch.observe(list, {childList: true, subtree: true, attributes: true});
  });
  await (await page.$('#files')).uploadFile(file);
  await page.waitForFunction(() => window.benchShown !== null, {polling: 50, timeout: 0});
  const pageSeconds = await page.evaluate(() => (window.benchShown - window.benchHanded) / 1000);
  clearInterval(sampler);
  sample();
  const line = await page.$eval('#missions .line', (e) => e.textContent);
  const size = fs.statSync(file).size;
  console.log(`${name} (${(size / 1048576).toFixed(1)} MiB): ${line}; page ${pageSeconds.toFixed(3)} s, ` +
              `program ${nativeSeconds.toFixed(3)} s, ratio ${(pageSeconds / nativeSeconds).toFixed(2)}; ` +
              `browser memory ${mib(idle.all)} idle, ${mib(peak.all)} at the peak ` +
              `(+${mib(peak.all - idle.all)}), of which the renderers ${mib(idle.renderers)} idle, ` +
              `${mib(peak.renderers)} at the peak (+${mib(peak.renderers - idle.renderers)})`);
}
await browser.close();
fs.rmSync(profile, {recursive: true, force: true});
