import { defineConfig } from "vitest/config";

// End-to-end tests drive Debian's Chromium against the real local service. They run in
// Node, one file at a time (each starts its own service and browser), with room for a
// slow shared machine.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.test.ts"],
    fileParallelism: false,
    testTimeout: 180_000,
    hookTimeout: 90_000,
    teardownTimeout: 30_000,
  },
});
