// @ts-check
// The page's end-to-end tests, one part of them: what the page did in the whole run. page_test.mjs runs the
// parts in one browser, over what context.mjs gives them.
import assert from 'node:assert/strict';
import {describe, it} from 'node:test';
import {browser, from, opened, proxyCheck, proxyUsed, requestsOfThePage, server, sleep} from './context.mjs';

export function describeWholeRun() {
  describe('what the page did in the whole run', () => {
    it('sent no request beyond the page itself', async (t) => {
      // Let what the last test started settle first.
      await sleep(500);
      const reported = browser.requests;
      const kinds = [...new Set(reported.map((url) => url.replace(/^(blob:|data:[^,;]*|file:\/\/).*/, '$1')))];
      t.diagnostic(`${browser.name} reports ${browser.reports.requests}: ${reported.length} ` +
                   `requests, of ${kinds.join(' ') || 'nothing'}`);
      const outside = reported.filter((url) => !opened.has(url) && !/^(data|blob):/.test(url) &&
                                               !(from === 'file' && url.startsWith('file:')));
      assert.deepEqual(outside, [], `the browser reports requests beyond the page (${reported.length} in all)`);
      if (server && from === 'file' && !proxyUsed) {
        t.skip(`${browser.name} did not send the test's own address ${proxyCheck} through ` +
               `its proxy ${server.proxy}: what it requests from file:// is not seen`);
        return;
      }
      if (server) {
        if (from === 'file') t.diagnostic(`${proxyCheck}, asked for before the page, reached the proxy`);
        const seen = requestsOfThePage().map((r) => `${r.method} ${r.url}`);
        t.diagnostic(`the server on ${server.proxy}${from === 'file' ? ', the browser\'s proxy,' : ''} saw: ${seen.join(', ') || 'nothing'}`);
        const {url: served} = server;
        const asked = new Set([...opened].filter((url) => url.startsWith(served))
          .map((url) => `GET ${new URL(url).pathname}${new URL(url).search}`));
        const expected = from === 'http' ? seen.filter((r) => asked.has(r)) : [];
        assert.deepEqual(seen, expected, 'the server saw nothing but the page asked for');
      }
      if (!server && reported.length === 0) {
        t.skip(`${browser.name} reported no requests at all from ${from}: nothing shown`);
      }
    });
    it('started its worker from a blob: address', {
      skip: browser.reports.workers ? false : `${browser.name} does not report its workers here`,
    }, () => {
      const workers = browser.requests.filter((url) => url.startsWith('blob:'));
      assert.ok(workers.length > 0, `a worker from a blob: address (${browser.requests.slice(-3)})`);
    });
    it('logged no console error or warning and threw nothing', async (t) => {
      t.diagnostic(`${browser.name}: ${browser.reports.console}`);
      const messages = await browser.messages();
      assert.deepEqual(messages, [], 'console errors, warnings and uncaught exceptions');
    });
  });
}
