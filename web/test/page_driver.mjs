// The page as its tests and its bench drive it, over the interface of browsers.mjs (a browser of
// launchBrowser, or a puppeteer page of the caller's own through drivePage): its "Ready", the
// missions chosen through its file button, the rows and their results, its Clear.
//
//   const page = new PageDriver(browser, {rowsTimeoutMs: 180000});
//   await page.open(url)              opens the page and waits for its "Ready"
//   await page.reload()               the same, opened anew
//   await page.ready()                until the status says "Ready"
//   await page.chooseMissions(paths)  through the file button (#files)
//   await page.rowsDone(count)        until `count` rows show their results
//   await page.rowsSettled(count)     the same, and the land of each decoded
//   await page.rowsShown()            what each row shows (see rowsShown below)
//   await page.clear()                the page's own Clear, when there is a list to clear
//   await page.choose(paths)          Clear, the missions chosen, their rows settled and shown
//
// The page answers each mission in seconds; rows it has not answered in rowsTimeoutMs are taken
// as a hung page. It works on one mission at a time, so every mission chosen after those would
// wait as long again: once hung, every later wait for rows fails at once, naming the first.

export class PageDriver {
  constructor(browser, {rowsTimeoutMs = 180000} = {}) {
    this.browser = browser;
    this.rowsTimeoutMs = rowsTimeoutMs;
    this.hung = null;
  }

  async open(url) {
    await this.browser.open(url);
    await this.ready();
  }

  async reload() {
    await this.browser.reload();
    await this.ready();
  }

  async ready() {
    await this.browser.waitFor(() => document.getElementById('status').textContent.startsWith('Ready'));
  }

  async chooseMissions(paths) {
    await this.browser.chooseFiles('#files', paths);
  }

  async rowsDone(count) {
    if (this.hung) throw new Error(`the page stopped answering earlier (${this.hung}): not tried again`);
    try {
      await this.browser.waitFor((n) => document.querySelectorAll('#missions li[data-result]').length >= n,
                                 [count], {timeout: this.rowsTimeoutMs});
    } catch (error) {
      const rows = await this.browser.evaluate(() => Array.from(document.querySelectorAll('#missions li'),
        (item) => `${item.dataset.name}: ${item.querySelector('.line').textContent}`)).catch(() => []);
      this.hung = `${count} rows not done in ${this.rowsTimeoutMs / 1000} s: ${rows.slice(0, 3).join('; ')}`;
      throw new Error(this.hung, {cause: error});
    }
  }

  // The rows' results shown, and their land too: the browser decodes it a moment after the line.
  async rowsSettled(count) {
    await this.rowsDone(count);
    await this.browser.waitFor(() => Array.from(document.querySelectorAll('#missions .land img'))
      .every((image) => image.complete), [], {timeout: 60000});
  }

  // Each row as shown: the mission's name, its result (ok, fail, refused, folder), its line, the
  // sentence beside a failure, the code page it was repaired in, its downloads' names and its
  // land's size.
  async rowsShown() {
    return this.browser.evaluate(() => Array.from(document.querySelectorAll('#missions li'), (item) => ({
      name: item.dataset.name,
      result: item.dataset.result,
      line: item.querySelector('.line').textContent,
      explain: item.querySelector('.explain')?.textContent ?? null,
      codePage: item.dataset.codePage,
      links: Array.from(item.querySelectorAll('a.download')).map((a) => a.getAttribute('download')),
      land: (() => {
        const image = item.querySelector('.land img');
        return image ? {width: image.naturalWidth, height: image.naturalHeight,
                        complete: image.complete} : null;
      })(),
    })));
  }

  async clear() {
    if (await this.browser.evaluate(() => !document.getElementById('session').hidden)) {
      await this.browser.click('#clear');
    }
    await this.browser.waitFor(() => document.querySelectorAll('#missions li').length === 0);
  }

  async choose(paths) {
    await this.clear();
    await this.chooseMissions(paths);
    await this.rowsSettled(paths.length);
    return this.rowsShown();
  }
}
