// The compositing decision in the real window: under Xvfb the GL renderer is Mesa's llvmpipe,
// so the window chooses to composite on the CPU, and either override still draws the interface.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import path from "node:path";
import { promisify } from "node:util";
import { fileURLToPath } from "node:url";
import { HostSession, forgetStoredSession, hostWindows, waitFor } from "./support/host.mjs";

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const interfaceReady = "return document.documentElement.dataset.ready === 'true' && !!document.querySelector('input[name=identifier]');";
const decisionLine = /^quorvel: accelerated compositing .*$/gm;

async function windowColours(id) {
  const { stdout } = await run("/usr/bin/python3", [path.join(here, "support/window_colours.py"), id]);
  return Number(stdout.trim());
}

const cases = [
  { name: "the software renderer turns compositing off", args: [], env: {},
    decision: /^quorvel: accelerated compositing off \(software renderer; GL renderer: .*(llvmpipe|softpipe|swrast|software)/im },
  { name: "--compositing=on forces the GPU path", args: ["--compositing=on"], env: { QUORVEL_COMPOSITING: "off" },
    decision: /^quorvel: accelerated compositing on \(forced on by --compositing; GL renderer: not queried\)$/m },
  { name: "QUORVEL_COMPOSITING=on forces the GPU path", args: [], env: { QUORVEL_COMPOSITING: "on" },
    decision: /^quorvel: accelerated compositing on \(forced on by QUORVEL_COMPOSITING; GL renderer: not queried\)$/m },
  { name: "a value not understood is reported and the renderer decides", args: ["--compositing=fast"], env: {},
    error: /^quorvel: --compositing has the value "fast", expected on, off or auto; the renderer decides$/m,
    decision: /^quorvel: accelerated compositing off \(software renderer; /m },
];

for (const c of cases) {
  test(`${c.name}, logs it once and draws the interface`, async () => {
    // The sign-in form is what the check waits for; an earlier file's sign-in would skip it.
    await forgetStoredSession();
    const session = await HostSession.start({ args: c.args, env: c.env });
    try {
      await waitFor("the interface", () => session.execute(interfaceReady));
      const [id] = await waitFor("a mapped window", async () => {
        const ids = await hostWindows({ visibleOnly: true });
        return ids.length === 1 ? ids : null;
      });
      // The sign-in form drawn in the X window itself: text, fields and button give many colours.
      await waitFor("the interface drawn in the window", async () => (await windowColours(id)) > 16);
      const log = session.hostLog();
      assert.match(log, c.decision);
      assert.equal(log.match(decisionLine)?.length, 1, log);
      if (c.error) assert.match(log, c.error);
    } finally {
      await session.stop();
    }
  });
}
