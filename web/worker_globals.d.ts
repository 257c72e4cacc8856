// What the build puts into the worker's script before worker.js (assemble_page.cmake), for its
// type check (tsconfig.worker.json): the core's module, as emscripten makes it, and its
// WebAssembly as base64 text.

// The core's module factory (MODULARIZE, EXPORT_NAME=createMissionfix): the options it is given
// and the module it answers, as far as worker.js uses them.
declare function createMissionfix(options: {
  wasmBinary: Uint8Array,
  missionfixBridge: object,
  onAbort: (what: unknown) => void,
}): Promise<{
  ccall(name: string, returns: 'number' | 'string' | null, types: string[], args: unknown[],
        options?: {async: boolean}): any,
  HEAPU8: Uint8Array,
}>;
declare const missionfixWasm: string;
