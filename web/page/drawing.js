// @ts-check
// The views drawn once a frame from what the session said changed since the last: hundreds of
// missions end a few milliseconds apart, each changing the session a few times, and a change
// drawn at once is a layout of the page each time. A page the browser does not draw (a tab in
// the background gets no animation frames) is drawn every quarter of a second instead.

/** @typedef {import('./session.js').Change} Change */

const kHiddenInterval = 250;

/**
 * Calls `draw` with the changes of the session merged, once a frame while there are any.
 * @param {import('./session.js').Session} session
 * @param {(change: Change) => void} draw
 */
export function drawEachFrame(session, draw) {
  /** @type {{entries: Set<import('./session.js').Entry>, list: boolean, notes: boolean, zip: boolean,
   *           ready: boolean} | null} */
  let pending = null;
  let frame = 0;
  let timer = 0;
  const flush = () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
    const changed = pending;
    pending = null;
    if (!changed) return;
    draw({entries: Array.from(changed.entries), list: changed.list, notes: changed.notes,
          zip: changed.zip, ready: changed.ready});
  };
  session.subscribe((change) => {
    if (!pending) {
      pending = {entries: new Set(), list: false, notes: false, zip: false, ready: false};
      frame = requestAnimationFrame(flush);
      timer = setTimeout(flush, kHiddenInterval);
    }
    for (const entry of change.entries ?? []) pending.entries.add(entry);
    pending.list ||= Boolean(change.list);
    pending.notes ||= Boolean(change.notes);
    pending.zip ||= Boolean(change.zip);
    pending.ready ||= Boolean(change.ready);
  });
}
