// @ts-check
// The one way the page's tests reach inside the page and its worker, beyond what a user does:
// each side puts what its tests need under globalThis.missionfixTestHook, by the side's name
// ('page' or 'worker'). The page itself never reads it. What each side gives:
//   page:   the session (session.js), its words in the language spoken (words/words.js), the
//           folder walkers (folders.js: listHandle, listEntry, listInputFolder), and in the site
//           form takeLaunched (web/site/main.js);
//   worker: the sinks' classes (sinks.js), the core once started (core.js) and its calls to the
//           page (calls.js), so that a test can put a fault in.
// The tests and bench that use it say so where they do (web/test/page_window.d.ts).

/**
 * @param {'page' | 'worker'} side
 * @param {Record<string, unknown>} parts
 */
export function exposeForTests(side, parts) {
  const scope = /** @type {{missionfixTestHook?: Record<string, Record<string, unknown>>}} */ (globalThis);
  scope.missionfixTestHook ??= {};
  scope.missionfixTestHook[side] = {...scope.missionfixTestHook[side], ...parts};
}
