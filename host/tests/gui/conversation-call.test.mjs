import { after, before, test } from "node:test";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { HostSession, forgetStoredSession, waitFor } from "./support/host.mjs";
import { receivedInBrowser, signedInVoicePage, startVoiceRoom } from "./support/voice.mjs";

// A call in a direct conversation between a person in Chromium and the desktop window, through
// a real LiveKit server: the browser calls, the window is told, shows the call, joins it from
// the conversation view, and sound flows both ways. The window's web view has no WebRTC, so the
// host's media plane carries its sound; it captures a private sound server's "mic" sink, where
// a 440 Hz tone plays, and plays into its "speaker" sink; Chromium's fake microphone plays 660 Hz.

let room;
before(async () => {
  room = await startVoiceRoom();
});
after(() => room?.stop());

test("the browser calls the window in a direct conversation; the window joins and both hear each other", { timeout: 180000 }, async () => {
  const { service, sound, browser, livekit } = room;
  const caller = { username: "call_caller", displayName: "Call Caller", email: "call-caller@example.test", password: "correct horse 9" };
  const me = { username: "window_callee", displayName: "Window Callee", email: "window-callee@example.test", password: "correct horse 10" };
  const callerSession = await service.signedUp(caller);
  const mine = await service.signedUp(me);
  const request = await service.api("POST", "/friends/requests", { targetUserId: mine.id }, callerSession.token);
  await service.api("POST", `/friends/requests/${request.friendshipId}/accept`, undefined, mine.token);
  const line = await service.api("POST", `/conversations/direct/${mine.id}`, undefined, callerSession.token);

  // Another file's sign-in may still be in the shared keyring; this window signs in afresh.
  await forgetStoredSession();
  sound.playIntoMicrophone(440);
  // libnice offers no loopback candidate of its own, and loopback is all this namespace has.
  const session = await HostSession.start({ env: { QUORVEL_API_ORIGIN: service.origin, QUORVEL_MEDIA_LOOPBACK_CANDIDATE: "1", ...sound.env } });
  const context = await browser.newContext({ locale: "en-US" });
  try {
    await session.signIn(me);
    await waitFor("the workspace", () => session.execute("return !!document.querySelector('.server-dock') && !document.querySelector('.workspace-loading');"), { timeoutMs: 30000 });
    await session.execute("document.querySelector('button[aria-label=\"Ana sayfa\"]').click(); return true;");
    await waitFor("the direct conversation in the inbox", () => session.execute(
      `const entry = document.querySelector('.inbox-entry[data-conversation-id="${line.id}"]'); if (entry) entry.click(); return !!entry;`), { timeoutMs: 30000 });

    // The caller rings from the browser; the window is told and shows the call.
    const page = await signedInVoicePage(context, service.origin, caller);
    await page.getByRole("button", { name: "Home" }).click();
    await page.locator(`.inbox-entry[data-conversation-id="${line.id}"]`).click();
    await page.getByRole("button", { name: "Call", exact: true }).click();
    await page.getByRole("status").filter({ hasText: "Call notification sent" }).first().waitFor({ timeout: 30000 });
    await waitFor("the ring shown in the window", () => session.execute(
      "return [...document.querySelectorAll('[role=status]')].some((t) => t.textContent.includes('Call Caller'));"), { timeoutMs: 20000 });
    await waitFor("the call shown in the window", () => session.execute(
      "return [...document.querySelectorAll('.conversation-actions .chip')].some((c) => c.textContent.trim() === 'Seste 1');"), { timeoutMs: 20000 });

    // The window joins from the conversation view.
    await session.execute("[...document.querySelectorAll('.conversation-actions button')].find((b) => b.textContent.trim() === 'Katıl').click(); return true;");
    await waitFor("the window in the call", () => session.execute(
      "return [...document.querySelectorAll('.conversation-actions button')].some((b) => b.textContent.trim() === 'Ayrıl');"), { timeoutMs: 30000 });
    await page.locator(".conversation-actions .chip", { hasText: "In voice 2" }).waitFor({ timeout: 30000 });

    // Both ways: the browser hears the window's tone, the window's speaker plays the browser's.
    await waitFor("the window's voice in the browser", async () => (await receivedInBrowser(page)) > 0.05, { timeoutMs: 30000 });
    await waitFor("the browser's voice in the window's speaker", async () => (await sound.speakerLevel()) > 0.02, { timeoutMs: 30000 });
    if (process.env.QUORVEL_SCREENSHOT_DIR) {
      writeFileSync(path.join(process.env.QUORVEL_SCREENSHOT_DIR, "conversation-call-window.png"), await session.pageScreenshot());
    }

    // The window leaves; the browser sees the call down to its own user.
    await session.execute("[...document.querySelectorAll('.conversation-actions button')].find((b) => b.textContent.trim() === 'Ayrıl').click(); return true;");
    await page.locator(".conversation-actions .chip", { hasText: "In voice 1" }).waitFor({ timeout: 30000 });
  } catch (error) {
    console.log(`--- window log\n${session.hostLog()}\n--- LiveKit log (tail)\n${livekit.log().slice(-4000)}`);
    throw error;
  } finally {
    await session.stop();
    await context.close();
  }
});
