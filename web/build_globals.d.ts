// What the build puts into the page's scripts besides their own files (assemble_page.cmake), for
// the type check of those scripts (tsconfig.json, tsconfig.worker.json).

// The code pages the page offers, made from text/code_pages/code_pages.json (code_page_list.mjs).
declare const missionfixCodePages: {codePage: number, title: string, languages: string[]}[];
// Each page's table, packed (pack_code_pages.mjs): in the worker's script only, where
// code_pages.js unpacks it.
declare const missionfixCodePageData: Record<number, string>;
