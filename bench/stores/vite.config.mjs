import { fileURLToPath } from "node:url";

// Bundles the store benchmark into one Node script (stores and their libraries included).
// A plain object: this folder has no node_modules of its own to import Vite from.
export default {
  root: fileURLToPath(new URL(".", import.meta.url)),
  logLevel: "warn",
  build: {
    ssr: fileURLToPath(new URL("./appendMessage.bench.ts", import.meta.url)),
    outDir: process.env.BENCH_OUT_DIR ?? "/tmp/quorvel-bench-stores",
    emptyOutDir: true,
    minify: false,
    rollupOptions: { output: { entryFileNames: "appendMessage.bench.mjs" } },
  },
  ssr: { noExternal: true },
};
