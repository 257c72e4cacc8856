// @ts-check
// The page's end-to-end tests, one part of them: the land on screen. page_test.mjs runs the
// parts in one browser, over what context.mjs gives them.
import assert from 'node:assert/strict';
import {describe, it} from 'node:test';
import {browser, engine, from, keepScreenshot, keyActivatesButton, missionPaths, once, page} from './context.mjs';

export function describeLand() {
  describe('the land on screen', () => {
    const shown = once(async () => {
      await page.choose(missionPaths(['editor.dat', 'editor-head.dat']));
      await browser.waitFor(() => {
        const image = /** @type {HTMLImageElement | null} */ (document.querySelector('.land img'));
        return image && image.complete && image.naturalWidth === 1920;
      });
      await keepScreenshot(`page-${engine}-${from}.png`);
    });
    it('is shown at 1920 pixels by the full-size button, pressed from the keyboard', async (t) => {
      await shown();
      // Whether this engine's driven key presses activate a button at all: one of the test's own.
      const activates = await keyActivatesButton();
      if (!activates) {
        t.skip(`${browser.name}'s driven Enter does not activate a button here (the test's own ` +
               'plain button is not clicked either)');
        return;
      }
      await browser.press('button.full-size', 'Enter');
      const full = await browser.evaluate(() =>
        /** @type {Element} */ (document.querySelector('.land img')).getBoundingClientRect().width);
      assert.equal(full, 1920, 'the picture\'s width on screen');
    });
    it('fits a phone\'s width, with nothing scrolling sideways', async (t) => {
      await shown();
      await browser.setViewport({width: 360, height: 740, deviceScaleFactor: 2});
      // The window as the tests after this one have it: their wide screenshots were at 360 pixels.
      t.after(() => browser.setViewport({width: 1280, height: 900}));
      const width = await browser.evaluate(() => innerWidth);
      if (width > 400) {
        t.skip(`${browser.name} keeps its window ${width} pixels wide`);
        return;
      }
      if (await browser.evaluate(() => document.querySelector('.land')?.classList.contains('full'))) {
        await browser.press('button.full-size', 'Enter');
      }
      const fitted = await browser.evaluate(() =>
        /** @type {Element} */ (document.querySelector('.land img')).getBoundingClientRect().width);
      const overflow = await browser.evaluate(() => document.documentElement.scrollWidth - innerWidth);
      await keepScreenshot(`page-phone-${engine}-${from}.png`);
      assert.ok(fitted <= width, `the land fits the ${width} pixels (${fitted} px)`);
      assert.ok(overflow <= 0, `nothing scrolls sideways (${overflow} px more)`);
    });
  });
}
