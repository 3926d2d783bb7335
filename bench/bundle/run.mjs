// Builds the interface and prints what the first screen downloads (JS and CSS, Brotli quality 11)
// and the size of each chunk that loads later, on first use.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants } from "node:zlib";

/** "assets/ServerSettingsDialog-BBbLsEWA.css" is "ServerSettingsDialog.css"; scripts drop the ".js". */
const chunkName = (file) => path.basename(file).replace(/-[\w-]{8}(\.\w+)$/, "$1").replace(/\.js$/, "");

const ui = fileURLToPath(new URL("../../ui/", import.meta.url));
const outDir = mkdtempSync(path.join(tmpdir(), "quorvel-bundle-"));

try {
  execFileSync("npx", ["vite", "build", "--outDir", outDir, "--emptyOutDir", "--manifest"], { cwd: ui, stdio: ["ignore", "ignore", "inherit"] });
  const manifest = JSON.parse(readFileSync(path.join(outDir, ".vite/manifest.json"), "utf8"));
  const brotli = (file) =>
    brotliCompressSync(readFileSync(path.join(outDir, file)), { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  const kib = (bytes) => (bytes / 1024).toFixed(1);

  // The first screen is the entry and everything it imports statically, with their style sheets.
  const initial = new Set();
  const visit = (key) => {
    const chunk = manifest[key];
    if (!chunk || initial.has(chunk.file)) return;
    initial.add(chunk.file);
    for (const css of chunk.css ?? []) initial.add(css);
    for (const next of chunk.imports ?? []) visit(next);
  };
  for (const [key, chunk] of Object.entries(manifest)) if (chunk.isEntry) visit(key);

  const sum = (files) => files.reduce((total, file) => total + brotli(file), 0);
  const initialFiles = [...initial];
  console.log(`initial js+css brotli: ${kib(sum(initialFiles))} KiB`);
  console.log(`initial js brotli: ${kib(sum(initialFiles.filter((f) => f.endsWith(".js"))))} KiB`);
  console.log(`initial css brotli: ${kib(sum(initialFiles.filter((f) => f.endsWith(".css"))))} KiB`);

  const lazy = new Map();
  for (const chunk of Object.values(manifest)) {
    for (const file of [chunk.file, ...(chunk.css ?? [])]) {
      if (!initial.has(file) && /\.(js|css)$/.test(file) && !lazy.has(file)) lazy.set(file, chunkName(file));
    }
  }
  const rows = [...lazy].map(([file, name]) => [name, brotli(file)]);
  rows.sort((a, b) => b[1] - a[1]);
  for (const [name, bytes] of rows) console.log(`lazy ${name} brotli: ${kib(bytes)} KiB`);
  console.log(`lazy chunks: ${rows.length} count`);
} finally {
  rmSync(outDir, { recursive: true, force: true });
}
