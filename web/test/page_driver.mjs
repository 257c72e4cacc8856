// @ts-check
// The page as its tests and its bench drive it, over the interface of browsers.mjs (a browser of
// launchBrowser, or a puppeteer page of the caller's own through drivePage): its "Ready", the
// missions chosen through its file button, the rows and their results, its Clear.
//
//   const page = new PageDriver(browser, {rowsTimeoutMs: 180000});
//   await page.open(url)              opens the page and waits for its "Ready"
//   await page.reload()               the same, opened anew
//   await page.ready()                until the status says "Ready", in the page's language
//   await page.chooseMissions(paths)  through the file button (#files)
//   await page.rowsDone(count)        until `count` rows show their results
//   await page.rowsSettled(count)     the same, and the land of each decoded
//   await page.rowsShown()            what each row shows (see rowsShown below)
//   await page.clear()                the page's own Clear, when there is a list to clear
//   await page.choose(paths)          Clear, the missions chosen, their rows settled and shown
//   await page.handOver(paths)        files of the disk into an input of the test's own
//                                     (#test-helper), for the test to take in the page
//
// The page answers each mission in seconds; rows it has not answered in rowsTimeoutMs are taken
// as a hung page. It works on one mission at a time, so every mission chosen after those would
// wait as long again: once hung, every later wait for rows fails at once, naming the first.

/**
 * A row as the page shows it.
 * @typedef {object} Row
 * @property {string | undefined} name  the mission's
 * @property {string | undefined} result  ok, fail, refused or folder; none while at work
 * @property {string} line  the program's result line, or what the page says instead
 * @property {string | null} explain  the sentence beside a failure
 * @property {string | undefined} codePage  the one it was repaired in
 * @property {string[]} links  the names its downloads are saved under
 * @property {{width: number, height: number, complete: boolean, ofPicture: boolean} | null} land
 *   the picture shown, and whether it is the row's own picture download (the same address)
 * @property {boolean} folded  whether its land is folded into a "Show land" button
 */

export class PageDriver {
  /**
   * @param {import('./browsers.mjs').DrivenPage} browser
   * @param {{rowsTimeoutMs?: number}} [options]
   */
  constructor(browser, {rowsTimeoutMs = 180000} = {}) {
    this.browser = browser;
    this.rowsTimeoutMs = rowsTimeoutMs;
    /** @type {string | null} */
    this.hung = null;
  }

  /** @param {string} url */
  async open(url) {
    await this.browser.open(url);
    await this.ready();
  }

  async reload() {
    await this.browser.reload();
    await this.ready();
  }

  // Ready in the language the page speaks, as its words say it (the test hook gives them); a page
  // without them (the bench's floor) says "Ready" in English.
  async ready() {
    await this.browser.waitFor(() => {
      const said = document.getElementById('status')?.textContent ?? '';
      const words = window.missionfixTestHook?.page?.words;
      return words ? said === words.say('status.ready') || said === words.say('status.readyTouch') :
                     said.startsWith('Ready');
    });
  }

  /** @param {string[]} paths */
  async chooseMissions(paths) {
    await this.browser.chooseFiles('#files', paths);
  }

  /** @param {number} count */
  async rowsDone(count) {
    if (this.hung) throw new Error(`the page stopped answering earlier (${this.hung}): not tried again`);
    try {
      await this.browser.waitFor((n) => document.querySelectorAll('#missions li[data-result]').length >= n,
                                 [count], {timeout: this.rowsTimeoutMs});
    } catch (error) {
      const rows = await this.browser.evaluate(() => Array.from(document.getElementById('missions')?.querySelectorAll('li') ?? [],
        (item) => `${item.dataset.name}: ${item.querySelector('.line')?.textContent}`)).catch(() => []);
      this.hung = `${count} rows not done in ${this.rowsTimeoutMs / 1000} s: ${rows.slice(0, 3).join('; ')}`;
      throw new Error(this.hung, {cause: error});
    }
  }

  /**
   * The rows' results shown, and their land too: the browser decodes it a moment after the line.
   * @param {number} count
   */
  async rowsSettled(count) {
    await this.rowsDone(count);
    await this.browser.waitFor(() => Array.from(
      /** @type {NodeListOf<HTMLImageElement>} */ (document.querySelectorAll('#missions .land img')))
      .every((image) => image.complete), [], {timeout: 60000});
  }

  /**
   * Each row as shown (Row above).
   * @returns {Promise<Row[]>}
   */
  async rowsShown() {
    return this.browser.evaluate(() => Array.from(document.getElementById('missions')?.querySelectorAll('li') ?? [], (item) => ({
      name: item.dataset.name,
      result: item.dataset.result,
      line: item.querySelector('.line')?.textContent ?? '',
      explain: item.querySelector('.explain')?.textContent ?? null,
      codePage: item.dataset.codePage,
      links: Array.from(/** @type {NodeListOf<HTMLAnchorElement>} */ (item.querySelectorAll('a.download')),
                        (a) => a.download),
      land: (() => {
        const image = /** @type {HTMLImageElement | null} */ (item.querySelector('.land img'));
        const picture = Array.from(/** @type {NodeListOf<HTMLAnchorElement>} */ (item.querySelectorAll('a.download')))
          .find((a) => a.download.endsWith('.bmp'));
        return image ? {width: image.naturalWidth, height: image.naturalHeight,
                        complete: image.complete, ofPicture: image.src === picture?.href} : null;
      })(),
      folded: item.querySelector('button.show-land') !== null,
    })));
  }

  async clear() {
    if (await this.browser.evaluate(() => document.getElementById('session')?.hidden === false)) {
      await this.browser.click('#clear');
    }
    await this.browser.waitFor(() => document.querySelectorAll('#missions li').length === 0);
  }

  /**
   * Files of the disk handed to the page through an input of the test's own, #test-helper, out
   * of sight, where the test takes them as a drop or a folder would give them.
   * @param {string[]} paths
   */
  async handOver(paths) {
    await this.browser.evaluate(() => {
      const helper = document.createElement('input');
      helper.type = 'file';
      helper.multiple = true;
      helper.id = 'test-helper';
      helper.style.cssText = 'position: absolute; width: 1px; height: 1px; opacity: 0';
      document.body.append(helper);
    });
    await this.browser.chooseFiles('#test-helper', paths);
  }

  /** @param {string[]} paths */
  async choose(paths) {
    await this.clear();
    await this.chooseMissions(paths);
    await this.rowsSettled(paths.length);
    return this.rowsShown();
  }
}
