import {launchBrowser} from './browsers.mjs';
import {pathToFileURL} from 'node:url';
const engine = process.argv[2] || 'chromium';
const url = process.argv[3] || pathToFileURL('/work/main/build-web/missionfix.html').href;
const browser = await launchBrowser(engine);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const mib = (m) => `${(m.all / 1048576).toFixed(0)} (r ${(m.renderers / 1048576).toFixed(0)})`;
await browser.open(url);
await browser.waitFor(() => document.getElementById('status').textContent.startsWith('Ready'));
const settle = async () => { await sleep(1000); if (browser.collectGarbage) await browser.collectGarbage(); await sleep(2000); return browser.memory(); };
const start = await settle();
console.log('start', mib(start), await browser.evaluate(() => document.documentElement.dataset.outputs));
for (let round = 0; round < 2; ++round) {
  await browser.chooseFiles('#files', ['/tmp/dbg/big.dat']);
  await browser.waitFor(() => document.querySelectorAll('#missions li[data-result]').length >= 1, [], {timeout: 300000});
  console.log('done', mib(browser.memory()), await browser.evaluate(() => document.querySelector('.line').textContent));
  await browser.click('#clear');
  for (let i = 0; i < 4; ++i) console.log('after clear', i, mib(await settle()));
}
await browser.close();
