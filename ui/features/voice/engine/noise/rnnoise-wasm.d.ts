// The package ships no types: its Emscripten factory, as this program calls it.
declare module "@jitsi/rnnoise-wasm/dist/rnnoise.js" {
  const createRNNWasmModule: (options: { locateFile: (path: string) => string }) => Promise<unknown>;
  export default createRNNWasmModule;
}
