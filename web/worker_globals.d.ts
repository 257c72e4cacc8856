// What the build puts into the worker's script before worker.js (assemble_page.cmake), for its
// type check (tsconfig.worker.json): the core's module factory, as emscripten makes it.

// The core's module factory (MODULARIZE, EXPORT_NAME=createMissionfix): the options it is given
// and the module it answers, as far as worker.js uses them.
declare function createMissionfix(options: {
  instantiateWasm: (imports: WebAssembly.Imports,
                    receive: (instance: WebAssembly.Instance, module: WebAssembly.Module) => void) => object,
  missionfixBridge: object,
  onAbort: (what: unknown) => void,
}): Promise<{
  ccall(name: string, returns: 'number' | 'string' | null, types: string[], args: unknown[],
        options?: {async: boolean}): any,
  HEAPU8: Uint8Array,
}>;
