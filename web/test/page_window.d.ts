// What the tests and the bench keep on the window of the page they drive (in functions they run
// in the page, browsers.mjs's evaluate): the page itself has none of these, but the one test hook
// (web/page/test_hook.js), which it gives and never reads.
interface Window {
  // The page's test hook: what the page gives its tests of itself (web/page/main.js and, in the
  // site form, web/site/main.js).
  missionfixTestHook?: {
    page?: {
      session: import('../page/session.js').Session,
      core: import('../page/core_worker.js').CoreWorker,
      // The page's words, in the language it speaks now.
      words: import('../page/words/words.js').Words,
      // The page's folder of its own files among the origin's private files.
      folder: string,
      listHandle: typeof import('../page/folders.js').listHandle,
      listEntry: typeof import('../page/folders.js').listEntry,
      listInputFolder: typeof import('../page/folders.js').listInputFolder,
      takeLaunched?: (handles: readonly FileSystemHandle[]) => Promise<void>,
    },
  };
  // browsers.mjs: what WebKit's page logged since the hook was read (console errors and warnings,
  // uncaught exceptions, content-policy refusals).
  missionfixTestMessages?: {kind: 'error' | 'warning' | 'exception', text: string}[];
  // page_test.mjs: the addresses the page made and has not revoked; what the status told, by the
  // page's clock, and the progress bar's moves with what the row and the status showed then.
  missionfixTestAddresses?: Set<string>;
  missionfixTestHeard?: [number, string | null][];
  missionfixTestMoved?: {row: number, name: string, value: number, max: number, status: string, lines: string[]}[];
  // page_test.mjs: the Blob's own stream, while the test slows the page's reads, how many of them
  // came after the row showed its result, and whether the page has read the stream or let it go.
  missionfixTestStream?: typeof Blob.prototype.stream;
  missionfixTestLateReads?: number;
  missionfixTestReadEnded?: boolean;
  // page_test.mjs: axe-core, put into the page by the tests (its axe.min.js).
  axe?: typeof import('axe-core');
  // page_test.mjs: the hook on the page's side of its worker's messages, which holds back and
  // spoils the page's answers that carry a buffer (runs and their answers).
  missionfixHeld?: [Worker, {value: {buffer: ArrayBuffer}}, Transferable[]][];
  missionfixHold?: (answer: number) => boolean;
  missionfixSpoil?: boolean;
  missionfixAnswered?: number;
  missionfixRelease?: () => number;
  // bench_page.mjs: the page's clock when it was ready, when it was handed a mission, when the
  // row showed its result and when its land was drawn (-1: none to draw).
  benchReady?: number;
  benchHanded?: number | null;
  benchShown?: number | null;
  benchLand?: number | null;
  // bench_page.mjs: a session of hundreds: its size, the page's clock at the choice, at the first
  // and the last row's result, the gaps between animation frames (each with its end, from the
  // choice), and the long animation frames
  // (null where the engine reports none).
  benchSession?: {count: number, handed: number | null, first: number | null, last: number | null,
                  gaps: [number, number][],
                  longAnimationFrames: {start: number, duration: number}[] | null};
  // bench_page.mjs and floor_page.html: the sizes of the outputs the floor makes, the sink it
  // makes them through ('blob' or 'private'), and its Clear.
  floorOutputSizes?: number[];
  floorSink?: string;
  floorClear?: () => Promise<void>;
  floorMakeDownload?: (size: number) => void;
  // bench_page.mjs and hold_page.html: what the browser holds of Blobs made in a worker (up to a
  // cap, in bytes) and what else it offers for outputs; a link saved under a name.
  holdBlobs?: (cap: number) => Promise<{held: number, refused: string | null, privateFiles: string,
                                        storesBlobs: string} | {error: string}>;
  holdLink?: (name: string, size: number) => void;
}
