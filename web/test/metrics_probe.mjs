import puppeteer from 'puppeteer-core';
import fs from 'node:fs';
const [pagePath] = process.argv.slice(2);
const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking']});
const page = await browser.newPage();
await page.setViewport({width: 1280, height: 900});
await page.goto('file://' + pagePath);
await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Ready'), {timeout: 10000});
const cdp = await page.createCDPSession();
await cdp.send('Performance.enable');
const get = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
const files = fs.readdirSync('/tmp/bw/links').sort().map((f) => '/tmp/bw/links/' + f);
await cdp.send('Profiler.enable'); await cdp.send('Profiler.start');
const before = await get();
const t0 = Date.now();
await (await page.$('#files')).uploadFile(...files);
await page.waitForFunction((n) => document.querySelectorAll('#missions li[data-result]').length >= n, {timeout: 120000, polling: 50}, files.length);
const after = await get();
const {profile} = await cdp.send('Profiler.stop');
const self = new Map(); const dt = profile.timeDeltas; const byId = new Map(profile.nodes.map((n) => [n.id, n]));
profile.samples.forEach((id, i) => { const n = byId.get(id); const key = `${n.callFrame.functionName || '(anon)'} ${n.callFrame.url.split('/').pop()}:${n.callFrame.lineNumber}:${n.callFrame.columnNumber}`; self.set(key, (self.get(key) ?? 0) + (dt[i + 1] ?? 0)); });
console.log([...self].sort((a, b) => b[1] - a[1]).slice(0, 15).map(([k, v]) => `${(v / 1000).toFixed(1)} ms ${k}`).join('\n'));
const keys = ['TaskDuration', 'ScriptDuration', 'LayoutDuration', 'RecalcStyleDuration', 'LayoutCount', 'RecalcStyleCount'];
console.log(pagePath.split('/').slice(-3).join('/'), `wall ${(Date.now() - t0)} ms`, keys.map((k) => `${k} ${(after[k] - before[k]).toFixed(k.endsWith('Count') ? 0 : 3)}`).join(', '));

await browser.close();
