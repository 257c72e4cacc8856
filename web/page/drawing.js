// @ts-check
// The views drawn from what the session said changed: at once when nothing was drawn in the last
// frame, else once in the next frame with everything that changed since merged; a mission's end
// at once unless another ended in the last frame; and at once after what the user did (main.js
// flushes after each click, change and drop). Hundreds of missions end a few milliseconds apart,
// each changing the session a few times, and a change drawn at once is a layout of the page each
// time; one mission's result is what its user waits for. A page the
// browser does not draw (a tab in the background gets no animation frames) is drawn every
// quarter of a second instead.

/** @typedef {import('./session.js').Change} Change */
/** @typedef {import('./session.js').Entry} Entry */

const kFrame = 16;
const kHiddenInterval = 250;

/**
 * Calls `draw` with the changes of the session, merged while they come faster than frames;
 * answers the way to draw what is waiting at once (after a click of the user's, say).
 * @param {import('./session.js').Session} session
 * @param {(change: Change) => void} draw
 * @returns {() => void}
 */
export function drawEachFrame(session, draw) {
  /** @type {{entries: Set<Entry>, list: boolean, notes: boolean, zip: boolean, ready: boolean} | null} */
  let pending = null;
  let frame = 0;
  let timer = 0;
  let drawnAt = -Infinity;
  let endDrawnAt = -Infinity;
  /** @param {Change} change */
  const drawNow = (change) => {
    drawnAt = performance.now();
    draw(change);
  };
  const flush = () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
    const changed = pending;
    pending = null;
    if (!changed) return;
    drawNow({entries: Array.from(changed.entries), list: changed.list, notes: changed.notes,
             zip: changed.zip, ready: changed.ready});
  };
  session.subscribe((change) => {
    const now = performance.now();
    const ends = (change.entries ?? []).some((entry) => entry.state !== 'waiting' && entry.state !== 'working');
    if (ends && now - endDrawnAt >= kFrame) {
      endDrawnAt = now;
      merge(change);
      flush();
      return;
    }
    if (!pending && now - drawnAt >= kFrame) {
      drawNow(change);
      return;
    }
    merge(change);
  });
  /** @param {Change} change */
  const merge = (change) => {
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
  };
  return flush;
}
