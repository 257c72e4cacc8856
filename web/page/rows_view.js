// @ts-check
// The session's missions as the list of rows: each row drawn from its entry by one function
// (drawRow), whenever the session says the entry changed, so that no flow patches a row in
// place. A row shows the mission's name, the result line as the program prints it (or what the
// page says while it waits, works or refuses), and once repaired the code page of its name, the
// two downloads and the land; a failure has its meaning and what to do beside it. Past the short
// list (session.js) the list is compact: a line a mission, its land folded into a Show land
// button, so that hundreds of missions are not tens of thousands of pixels, and a folded land is
// never decoded until shown.
//
// The keyboard's focus stays where it was across a row's parts made again: each element that can
// take it has a key (data-focus), and the row's element of the same key takes it back; and a land
// shown at full size stays so. A row is made again in another language as for any change of what
// it shows, so that no word of the last one is left.
import {button, element} from './dom.js';

/** @typedef {import('./session.js').Entry} Entry */
/** @typedef {import('./session.js').Repaired} Repaired */
/** @typedef {import('./session.js').Session} Session */
/** @typedef {import('./words/words.js').Words} Words */
/** @typedef {import('./code_pages.js').CodePages} CodePages */

// The longest file name the common file systems take, in UTF-16 units, and the longest in bytes
// of UTF-8 that every engine saves a download under (web_entry.cpp refuses a longer output name
// before the run).
const kLongestName = 255;
const kLongestSaved = 240;

export class RowsView {
  /**
   * @param {HTMLOListElement} list
   * @param {Session} session
   * @param {{words: Words, codePages: CodePages}} options
   */
  constructor(list, session, {words, codePages}) {
    this.list = list;
    this.session = session;
    this.words = words;
    this.codePages = codePages;
    /** @type {Map<number, HTMLLIElement>} */
    this.rows = new Map();
    this.compact = false;
    /** @type {{id: number, key: string} | null} where the focus goes once a row is drawn */
    this.focusNext = null;
    /** @type {Set<number>} the entries whose land is shown at full size */
    this.fullSize = new Set();
    /** @type {WeakMap<HTMLLIElement, {heading: HTMLHeadingElement, line: HTMLParagraphElement,
     *                                  bar: HTMLProgressElement, shape: string}>} */
    this.drawn = new WeakMap();
  }

  /** @param {import('./session.js').Change} change */
  draw(change) {
    if (change.list) this.drawList();
    for (const entry of change.entries ?? []) {
      if (this.session.entries.get(entry.id) === entry) this.drawRow(entry);
    }
  }

  // The rows in the entries' order: new ones made, gone ones removed; all drawn again when the
  // list has just become compact.
  drawList() {
    const entries = this.session.list();
    const kept = new Set(entries.map((entry) => entry.id));
    for (const [id, row] of this.rows) {
      if (!kept.has(id)) {
        row.remove();
        this.rows.delete(id);
        this.fullSize.delete(id);
      }
    }
    const becameCompact = this.session.compact !== this.compact;
    this.compact = this.session.compact;
    /** @type {HTMLLIElement[]} */
    const added = [];
    for (const entry of entries) {
      if (this.rows.has(entry.id) && !becameCompact) continue;
      if (!this.rows.has(entry.id)) {
        const row = element('li', 'mission');
        this.rows.set(entry.id, row);
        added.push(row);
      }
      this.drawRow(entry);
    }
    // Appended in one go: the entries come in order, after those already shown.
    if (added.length > 0) this.list.append(...added);
  }

  // Every row again, in the language spoken now.
  redraw() {
    for (const entry of this.session.list()) this.drawRow(entry);
  }

  /** @param {Entry} entry */
  drawRow(entry) {
    const row = this.rows.get(entry.id);
    if (!row) return;
    const name = entry.file.name;
    row.className = this.compact ? 'mission compact' : 'mission';
    row.dataset.name = name;
    const ended = entry.state !== 'waiting' && entry.state !== 'working';
    if (ended) row.dataset.result = entry.state;
    else row.removeAttribute('data-result');
    if (ended) row.removeAttribute('aria-busy');
    else row.setAttribute('aria-busy', 'true');
    const outcome = entry.outcome;
    if (outcome && !('refused' in outcome)) row.dataset.codePage = String(outcome.codePage);
    else row.removeAttribute('data-code-page');

    // The line and the bar are the row's for its life, their words and figure drawn anew each
    // time (a mission's progress draws them ten times a second); the rest is made again only when
    // what it shows changes (a result, the list become compact, a land asked for).
    const drawn = this.drawnOf(row, name);
    this.drawLine(drawn.line, entry);
    this.drawBar(drawn.bar, entry, name);
    // A mission waiting or at work shows its line and bar alone; an ended one, its parts in the
    // language spoken.
    const shape = ended ? `${entry.state} ${entry.run} ${this.compact} ${entry.landAsked} ${this.words.language}` : 'at work';
    if (shape === drawn.shape) return;
    drawn.shape = shape;
    const focused = /** @type {HTMLElement | null} */ (row.contains(document.activeElement) ?
      document.activeElement : null);
    const focusKey = this.focusNext?.id === entry.id ? this.focusNext.key : focused?.dataset.focus;
    if (this.focusNext?.id === entry.id) this.focusNext = null;
    /** @type {Node[]} */
    const rest = [];
    if (entry.state === 'ok') rest.push(...this.repairedParts(entry, /** @type {Repaired} */ (outcome)));
    if (entry.state === 'fail') {
      rest.push(element('p', 'explain', this.explanationOf(entry, /** @type {Repaired} */ (outcome))));
    }
    row.replaceChildren(drawn.heading, drawn.line, drawn.bar, ...rest);
    if (focusKey) {
      /** @type {HTMLElement | null} */ (row.querySelector(`[data-focus="${focusKey}"]`))?.focus();
    }
  }

  /**
   * The row's own heading, line and bar, made with it.
   * @param {HTMLLIElement} row
   * @param {string} name
   */
  drawnOf(row, name) {
    let drawn = this.drawn.get(row);
    if (!drawn) {
      const line = element('p', 'line');
      line.dataset.focus = 'line';
      line.tabIndex = -1;
      const bar = element('progress');
      drawn = {heading: element('h3', '', name), line, bar, shape: ''};
      this.drawn.set(row, drawn);
    }
    return drawn;
  }

  /**
   * @param {HTMLParagraphElement} line
   * @param {Entry} entry
   */
  drawLine(line, entry) {
    const {words} = this;
    const outcome = entry.outcome;
    line.className = 'line';
    line.removeAttribute('lang');
    if (entry.state === 'waiting') {
      line.textContent = words.say('row.waiting');
    } else if (entry.state === 'working') {
      const progress = entry.progress;
      line.textContent = progress && progress.read > 0 ?
        words.say('row.reading', {read: words.mebibytes(progress.read), size: words.mebibytes(progress.size)}) :
        words.say('row.working');
    } else if (outcome && 'refused' in outcome) {
      line.className = 'line refused';
      const {size, largest, held, limit} = outcome.refused;
      line.textContent = limit !== undefined ?
        words.say('row.full', {name: entry.file.name, held: words.mebibytes(held ?? 0),
                               limit: words.wholeMebibytes(limit), size: words.mebibytesUp(size)}) :
        words.say('row.refused', {name: entry.file.name, limit: words.wholeMebibytes(largest),
                                  bytes: size, size: words.mebibytesUp(size)});
    } else if (outcome) {
      // The program's own line, as its console shows it: in English whatever the page speaks.
      line.textContent = outcome.line;
      line.className = `line ${entry.state}`;
      line.lang = 'en';
    }
  }

  /**
   * The bar, the row's words and the status's, from one figure at one moment; hidden but while
   * the mission is read.
   * @param {HTMLProgressElement} bar
   * @param {Entry} entry
   * @param {string} name
   */
  drawBar(bar, entry, name) {
    const {words} = this;
    const progress = entry.state === 'working' ? entry.progress : null;
    bar.hidden = !progress || progress.read === 0;
    bar.setAttribute('aria-label', words.say('row.readingBar', {name}));
    if (!progress) {
      bar.removeAttribute('aria-valuetext');
      return;
    }
    bar.max = progress.size;
    bar.value = progress.read;
    bar.setAttribute('aria-valuetext', words.say('row.readOf', {read: words.mebibytes(progress.read),
                                                                size: words.mebibytes(progress.size)}));
  }

  /**
   * @param {Entry} entry
   * @param {Repaired} outcome
   * @returns {Node[]}
   */
  repairedParts(entry, outcome) {
    const {words, codePages} = this;
    /** @type {Node[]} */
    const parts = [];
    if (!this.compact) {
      parts.push(element('p', 'code-page', words.say('row.codePage', {title: codePages.titleOf(outcome.codePage, words)})));
    }
    if (outcome.holdingPages) parts.push(this.nameLostBox(entry, outcome));
    const [repaired, picture] = outcome.outputs ?? [];
    if (entry.target) {
      parts.push(element('p', 'written', words.say('row.written', {folder: entry.target.name,
                                                                   copy: repaired.name, picture: picture.name})));
    }
    const links = element('p', 'downloads');
    links.append(this.download(repaired, 0), this.download(picture, 1));
    const folded = this.compact && !entry.landAsked;
    if (folded) links.append(this.showLandButton(entry));
    parts.push(links);
    if (!folded) parts.push(this.land(entry, picture));
    return parts;
  }

  /**
   * @param {import('./session.js').Output} file
   * @param {number} index
   */
  download(file, index) {
    // In a compact list the link says the file's name alone, and is named for what it does.
    const said = this.words.say('row.download', {name: file.name});
    const link = element('a', 'download', this.compact ? file.name : said);
    if (this.compact) link.setAttribute('aria-label', said);
    link.href = this.session.addressOf(file.blob);
    link.download = file.name;
    link.dataset.focus = `download-${index}`;
    link.addEventListener('click', () => this.session.markOffered(file.blob));
    return link;
  }

  /** @param {Entry} entry */
  showLandButton(entry) {
    const show = button(this.words.say('row.showLand'), 'show-land');
    show.setAttribute('aria-label', this.words.say('row.showLandOf', {name: entry.file.name}));
    show.dataset.focus = 'show-land';
    show.addEventListener('click', () => {
      // The land box takes the keyboard's focus once shown.
      this.focusNext = {id: entry.id, key: 'land'};
      this.session.showLand(entry.id);
    });
    return show;
  }

  /**
   * The land's picture, which scrolls in its box at full size.
   * @param {Entry} entry
   * @param {import('./session.js').Output} picture
   */
  land(entry, picture) {
    const {words} = this;
    const name = entry.file.name;
    const figure = element('figure');
    // The box is a named stop for the keyboard.
    const frame = element('div', this.fullSize.has(entry.id) ? 'land full' : 'land');
    frame.setAttribute('role', 'region');
    frame.setAttribute('aria-label', words.say('row.landOf', {name}));
    frame.tabIndex = 0;
    frame.dataset.focus = 'land';
    const image = element('img');
    image.src = this.session.addressOf(picture.blob);
    image.alt = words.say('row.landPicture', {name});
    image.width = 1920;
    image.height = 696;
    frame.append(image);
    const caption = element('figcaption');
    // One name and one state: the button says what it does for which land, and whether it is on.
    const toggle = button(words.say('row.fullSize'), 'full-size');
    toggle.setAttribute('aria-label', words.say('row.fullSizeOf', {name}));
    toggle.setAttribute('aria-pressed', String(this.fullSize.has(entry.id)));
    toggle.dataset.focus = 'full-size';
    toggle.addEventListener('click', () => {
      const full = frame.classList.toggle('full');
      if (full) this.fullSize.add(entry.id);
      else this.fullSize.delete(entry.id);
      toggle.setAttribute('aria-pressed', String(full));
    });
    caption.append(toggle);
    figure.append(frame, caption);
    return figure;
  }

  /**
   * A name with characters the code page lacks: said, with the pages that hold it whole, and a
   * repair again in the page chosen there.
   * @param {Entry} entry
   * @param {Repaired} outcome
   */
  nameLostBox(entry, outcome) {
    const {words, codePages} = this;
    const holding = outcome.holdingPages ?? [];
    const title = codePages.titleOf(outcome.codePage, words);
    const box = element('div', 'lost');
    box.append(element('p', '', holding.length > 0 ?
      words.say('row.nameLost', {title, titles: words.list(holding.map((page) => codePages.titleOf(page, words)))}) :
      words.say('row.nameLostEverywhere', {title})));
    const form = element('p', 'again');
    const label = element('label', '', words.say('row.againCodePage'));
    const choice = element('select');
    choice.dataset.focus = 'again-code-page';
    for (const page of codePages.pages) {
      const option = element('option', '', words.codePageTitle(page));
      option.value = String(page.codePage);
      choice.append(option);
    }
    choice.value = String(holding.length > 0 ? holding[0] : outcome.codePage);
    label.append(' ', choice);
    const again = button(words.say('row.again'));
    // Named as it reads, then for which mission (WCAG 2.5.3: a spoken command finds it).
    again.setAttribute('aria-label', words.say('row.againOf', {name: entry.file.name}));
    again.dataset.focus = 'again';
    again.addEventListener('click', () => {
      // The button is gone with the row's old result: the keyboard stays on the row's line.
      this.focusNext = {id: entry.id, key: 'line'};
      this.session.repairAgain(entry.id, Number(choice.value));
    });
    form.append(label, ' ', again);
    box.append(form);
    return box;
  }

  /**
   * One plain sentence for a failure, by its kind: what it means and what to do. The line
   * itself stays as the program prints it.
   * @param {Entry} entry
   * @param {Repaired} outcome
   */
  explanationOf(entry, outcome) {
    const {words} = this;
    switch (outcome.kind) {
      case 'read':
        return words.say(entry.readFailed ? 'explain.unreadable' : 'explain.notWhole');
      case 'name-too-long':
        return this.nameTooLong(outcome);
      case 'create':
        return words.say('explain.cannotCreate');
      case 'write':
        return words.say(entry.target ? 'explain.cannotWriteFolder' : 'explain.memory');
      case 'memory':
        return words.say('explain.memory');
      case 'held':
        return words.say('explain.notHeld');
      default:
        return words.say('explain.page');
    }
  }

  // Which limit the output's name passed (web_entry.cpp refuses it before the run): 255 UTF-16
  // units, which every common file system keeps to, or else 240 bytes of UTF-8, the longest
  // every engine saves a download under (its temporary name is longer: Linux's and macOS's 255
  // bytes must hold that). A name of more than 255 units is always more than 240 bytes too.
  /** @param {Repaired} outcome */
  nameTooLong(outcome) {
    const {words} = this;
    const names = outcome.names ?? [];
    const tooLong = names.find((name) => name.length > kLongestName ||
                                         new TextEncoder().encode(name).length > kLongestSaved) ?? names[0] ?? '';
    const units = tooLong.length;
    const bytes = new TextEncoder().encode(tooLong).length;
    const picture = tooLong.endsWith('.bmp');
    return units > kLongestName ?
      words.say(picture ? 'explain.pictureNameTooLong' : 'explain.copyNameTooLong', {units, limit: kLongestName}) :
      words.say(picture ? 'explain.pictureNameTooLongSaved' : 'explain.copyNameTooLongSaved',
                {bytes, units, limit: kLongestSaved});
  }
}
