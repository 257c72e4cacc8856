import {launchBrowser} from './browsers.mjs';
import {pathToFileURL} from 'node:url';
const engine = process.argv[2] || 'chromium';
const url = process.argv[3] || pathToFileURL('/work/main/build-web/missionfix.html').href;
const browser = await launchBrowser(engine);
await browser.open(url);
await browser.waitFor(() => document.getElementById('status').textContent.startsWith('Ready'));
await browser.chooseFiles('#files', ['/work/main/build-web/test-work/missions/editor.dat']);
await browser.waitFor(() => document.querySelectorAll('#missions li[data-result]').length >= 1);
const times = [];
for (let i = 0; i < 9; ++i) {
  times.push(await browser.evaluate(async () => {
    const t0 = performance.now();
    document.getElementById('clear').click();
    await worker.ready;
    return performance.now() - t0;
  }));
}
console.log(engine, times.map((t) => t.toFixed(0)).join(' '));
await browser.close();
