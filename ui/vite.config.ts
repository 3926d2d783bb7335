import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { readBuildSettings } from "./build-settings.ts";

const profile = process.env.QUORVEL_PROFILE ?? "development";
const settings = readBuildSettings(profile);

export default defineConfig({
  plugins: [react()],
  define: {
    __QUORVEL_BUILD__: JSON.stringify({ profile, ...settings }),
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
  },
  test: {
    environment: "jsdom",
    include: ["app/**/*.test.{ts,tsx}", "lib/**/*.test.{ts,tsx}", "features/**/*.test.{ts,tsx}"],
    setupFiles: ["./vitest.setup.ts"],
    // Views typed into by user-event can take seconds on a loaded two-core machine.
    testTimeout: 20_000,
    // One worker per core: the default leaves one core to the runner itself, which on a
    // two-core machine halves the speed of a suite that spends most of its time setting up
    // each file's document.
    maxWorkers: availableParallelism(),
  },
});
