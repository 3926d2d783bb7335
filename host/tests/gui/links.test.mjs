import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { HostSession, waitFor } from "./support/host.mjs";

const interfaceReady = "return document.documentElement.dataset.ready === 'true' && !!document.querySelector('#root > *');";
const dialogOpen = "return !!document.querySelector('.external-link-dialog');";

// Puts a plain link on top of whatever view is showing, as a message or a link preview would.
const addLink = (href) => `
  document.getElementById('outward-link')?.remove();
  const link = document.createElement('a');
  link.id = 'outward-link';
  link.href = ${JSON.stringify(href)};
  link.textContent = 'Example site';
  link.style.cssText = 'position:fixed;left:45%;top:45%;z-index:2147483647;padding:8px;background:#fff;';
  document.body.appendChild(link);
  return true;`;

test("a web link in the page opens in the desktop's browser only after the user confirms", async () => {
  // Stands in for the desktop's browser: the host starts `xdg-open` from PATH, and this one
  // records the address it was given instead of opening anything.
  const folder = mkdtempSync(path.join(tmpdir(), "quorvel-opener-"));
  const record = path.join(folder, "opened");
  writeFileSync(path.join(folder, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${record}'\n`, { mode: 0o755 });
  const session = await HostSession.start({ env: { PATH: `${folder}:${process.env.PATH}` } });
  try {
    await waitFor("the interface", () => session.execute(interfaceReady));
    const url = "https://Example.COM/docs/a%20b?q=1#part";

    await session.execute(addLink(url));
    await session.click("#outward-link");
    await waitFor("the leave-the-app confirmation", () => session.execute(dialogOpen));
    assert.equal(await session.execute("return location.origin;"), "quorvel-app://localhost", "the page did not navigate");
    await session.click(".external-link-dialog .button.is-quiet");
    await waitFor("the confirmation to close", async () => !(await session.execute(dialogOpen)));

    await session.execute(addLink(url));
    await session.click("#outward-link");
    await waitFor("the leave-the-app confirmation", () => session.execute(dialogOpen));
    await session.click(".external-link-dialog .button.is-primary");
    const opened = await waitFor("the browser to be started", () => existsSync(record) && readFileSync(record, "utf8"));
    await waitFor("the confirmation to close", async () => !(await session.execute(dialogOpen)));

    // Once, with the URL's normal form as its only argument; the cancelled attempt started nothing.
    assert.equal(opened, "https://example.com/docs/a%20b?q=1#part\n");
    assert.equal(await session.execute("return location.origin;"), "quorvel-app://localhost");
  } finally {
    await session.stop();
    rmSync(folder, { recursive: true, force: true });
  }
});
