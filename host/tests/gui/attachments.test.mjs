import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { HostSession, forgetStoredSession, hostWindows, waitFor } from "./support/host.mjs";
import { startService } from "./support/service.mjs";

// Files in the real window: saving an attachment goes through the desktop's save dialog (answered
// here with the keyboard, as a person would) and writes the file; a file of a few MiB chosen in
// the window travels through the host's own upload and arrives unchanged.

const run = promisify(execFile);
const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

let service;
let folder;
before(async () => {
  service = await startService();
  folder = mkdtempSync(path.join(tmpdir(), "quorvel-saved-"));
});
after(async () => {
  await service?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

// Uploads through a presigned form the way any client does: the session, then the store's POST.
async function uploadAttachment(channelId, token, fileName, contentType, bytes) {
  const session = await service.api(
    "POST",
    `/channels/${channelId}/messages/attachments/upload-session`,
    { fileName, contentType, size: bytes.length },
    token,
  );
  const form = new FormData();
  for (const [name, value] of Object.entries(session.fields)) form.append(name, value);
  form.append("file", new Blob([bytes], { type: contentType }), fileName);
  const response = await fetch(session.uploadUrl, { method: "POST", body: form });
  assert.ok(response.ok, `the store refused the form: ${response.status} ${await response.text()}`);
  return session.objectKey;
}

async function downloadAttachment(channelId, message, token) {
  const [file] = message.attachments;
  const { url } = await service.api("GET", `/channels/${channelId}/messages/${message.id}/attachments/${file.id}/access-url`, undefined, token);
  const response = await fetch(url);
  assert.equal(response.status, 200);
  return Buffer.from(await response.arrayBuffer());
}

// The host's windows other than the main one: the save dialog, once it is shown.
async function dialogWindow(hostPid, mainWindows) {
  const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--pid", String(hostPid)]).catch(() => ({ stdout: "" }));
  return stdout.split(/\s+/).filter(Boolean).find((id) => !mainWindows.includes(id));
}

test("in the window a received file is saved where the save dialog says, and a few MiB chosen there arrive byte for byte", async () => {
  const me = { username: "window_filer", displayName: "Window Filer", email: "filer@example.test", password: "correct horse 6" };
  const peer = { username: "file_peer", displayName: "File Peer", email: "filepeer@example.test", password: "correct horse 7" };
  const peerSession = await service.signedUp(peer);
  const mine = await service.signedUp(me);
  const server = await service.api("POST", "/servers", { name: "Window Files" }, peerSession.token);
  const channel = await service.api("POST", `/servers/${server.id}/channels`, { name: "general", type: "text" }, peerSession.token);
  const invite = await service.api("POST", `/servers/${server.id}/invites`, {}, peerSession.token);
  await service.api("POST", `/invites/${encodeURIComponent(invite.code)}/join`, undefined, mine.token);

  // Not a real PDF's inside, but every byte value appears, so any re-encoding on the way shows.
  const pdf = Buffer.concat([Buffer.from("%PDF-1.4\n"), randomBytes(200 * 1024)]);
  const objectKey = await uploadAttachment(channel.id, peerSession.token, "report.pdf", "application/pdf", pdf);
  await service.api(
    "POST",
    `/channels/${channel.id}/messages`,
    { content: "the report", replyToMessageId: null, attachments: [{ objectKey, fileName: "report.pdf" }] },
    peerSession.token,
  );

  // Another file's sign-in may still be in the shared keyring; this window signs in afresh.
  await forgetStoredSession();
  const session = await HostSession.start({ env: { QUORVEL_API_ORIGIN: service.origin } });
  try {
    await session.signIn(me);
    await waitFor("the server in the dock", () => session.execute("return !!document.querySelector('.server-dock .dock-button[title=\"Window Files\"]') && !document.querySelector('.workspace-loading');"), {
      timeoutMs: 30000,
    });
    await session.click('.server-dock .dock-button[title="Window Files"]');
    await waitFor("the channel in the tree", () => session.execute("return !!document.querySelector('.channel-tree .channel-row');"));
    await session.click(".channel-tree .channel-row");
    await waitFor("the file in the history", () => session.execute("return !!document.querySelector('.message-attachment.is-file .message-attachment-save');"), {
      timeoutMs: 20000,
    });

    // Saving: the dialog opens in the host, gets a full path typed into its name field and Enter.
    const mainWindows = await hostWindows();
    await session.click(".message-attachment.is-file .message-attachment-save");
    const dialog = await waitFor("the save dialog", () => dialogWindow(session.hostPid, mainWindows), { timeoutMs: 20000 });
    const target = path.join(folder, "saved report.pdf");
    await run("xdotool", ["windowfocus", "--sync", dialog]);
    await run("xdotool", ["key", "--clearmodifiers", "ctrl+a"]);
    await run("xdotool", ["type", "--delay", "20", target]);
    await run("xdotool", ["key", "--clearmodifiers", "Return"]);
    const saved = await waitFor("the saved file", () => {
      try {
        const bytes = readFileSync(target);
        return bytes.length === pdf.length ? bytes : null;
      } catch {
        return null;
      }
    }, { timeoutMs: 20000 });
    assert.equal(sha256(saved), sha256(pdf));

    // Uploading: a file chosen in the composer's file input goes up through the host when sent.
    const size = 3 * 1024 * 1024 + 517;
    await session.execute(
      `const [size] = arguments;
       const bytes = new Uint8Array(size);
       let x = 0x9e3779b9;
       for (let i = 0; i < size; i++) { x ^= x << 13; x ^= x >>> 17; x ^= x << 5; bytes[i] = x & 0xff; }
       const input = document.querySelector('[data-testid=composer-file-input]');
       const chosen = new DataTransfer();
       chosen.items.add(new File([bytes], 'big.bin', { type: 'application/octet-stream' }));
       input.files = chosen.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));`,
      [size],
    );
    await waitFor("the file waiting in the composer", () => session.execute("return document.body.textContent.includes('big.bin');"));
    await session.type(".composer-input", "a big one\uE007");
    const sent = await waitFor("the message with the file", async () => {
      const page = await service.api("GET", `/channels/${channel.id}/messages?limit=50`, undefined, peerSession.token);
      return page.messages.find((m) => m.content === "a big one" && m.attachments?.length === 1);
    }, { timeoutMs: 60000 });
    assert.equal(sent.attachments[0].fileName, "big.bin");
    assert.equal(sent.attachments[0].sizeBytes, size);
    const expected = Buffer.alloc(size);
    let x = 0x9e3779b9;
    for (let i = 0; i < size; i++) {
      x ^= x << 13;
      x ^= x >>> 17;
      x ^= x << 5;
      expected[i] = x & 0xff;
    }
    const arrived = await downloadAttachment(channel.id, sent, peerSession.token);
    assert.equal(arrived.length, size);
    assert.equal(sha256(arrived), sha256(expected));
  } finally {
    await session.stop();
  }
});
