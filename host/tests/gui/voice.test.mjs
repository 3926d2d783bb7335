import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { HostSession, waitFor } from "./support/host.mjs";
import { receivedInBrowser, signedInVoicePage, startVoiceRoom } from "./support/voice.mjs";

// A voice channel shared by the desktop window (whose web view has no WebRTC, so the host's own
// media plane carries the sound) and a person in Chromium, through a real LiveKit server. The
// window captures a private sound server's "mic" sink, where a 440 Hz tone plays, and plays into
// its "speaker" sink; Chromium's fake microphone plays 660 Hz. Levels are measured at both ends:
// the sound server's speaker for the window, WebRTC statistics for the browser.

let room;
before(async () => {
  room = await startVoiceRoom();
});
after(() => room?.stop());

test("the window and a browser talk in one voice channel: mutes show on both sides, a local mute is the window's alone, a quick rejoin works, a server mute holds, the push-to-talk key opens the window's microphone", { timeout: 180000 }, async () => {
  const { service, sound, browser, livekit } = room;
  const admin = { username: "voice_admin", displayName: "Voice Admin", email: "voice-admin@example.test", password: "correct horse 7" };
  const me = { username: "window_voice", displayName: "Window Voice", email: "window-voice@example.test", password: "correct horse 8" };
  const adminSession = await service.signedUp(admin);
  const mine = await service.signedUp(me);
  const server = await service.api("POST", "/servers", { name: "Harbour" }, adminSession.token);
  await service.api("POST", `/servers/${server.id}/channels`, { name: "Lounge", type: "voice" }, adminSession.token);
  const invite = await service.api("POST", `/servers/${server.id}/invites`, {}, adminSession.token);
  await service.api("POST", `/invites/${encodeURIComponent(invite.code)}/join`, undefined, mine.token);

  // The person in the browser joins first.
  const context = await browser.newContext({ locale: "en-US" });
  const page = await signedInVoicePage(context, service.origin, admin);
  await page.getByRole("treeitem", { name: /Lounge/ }).click();
  await page.locator("section.voice-stage").getByText("Live stage").waitFor();

  sound.playIntoMicrophone(440);
  // libnice offers no loopback candidate of its own, and loopback is all this namespace has.
  const session = await HostSession.start({ env: { QUORVEL_API_ORIGIN: service.origin, QUORVEL_MEDIA_LOOPBACK_CANDIDATE: "1", ...sound.env } });
  try {
    await session.signIn(me);
    await waitFor("the server in the dock", () => session.execute("return !!document.querySelector('.server-dock .dock-button[title=\"Harbour\"]') && !document.querySelector('.workspace-loading');"), { timeoutMs: 30000 });
    await session.click('.server-dock .dock-button[title="Harbour"]');
    await waitFor("the voice channel in the tree", () => session.execute(
      "const row = [...document.querySelectorAll('[role=treeitem]')].find((r) => r.textContent.includes('Lounge')); if (row) row.click(); return !!row;"));
    await waitFor("the window connected to the room", () => session.execute("return !!document.querySelector('.user-dock button[aria-label=\"Mikrofonu kapat\"]');"), { timeoutMs: 30000 });

    // Both ways: the browser hears the window's tone, the window's speaker plays the browser's.
    await waitFor("the window's voice in the browser", async () => (await receivedInBrowser(page)) > 0.05, { timeoutMs: 30000 });
    await waitFor("the browser's voice in the window's speaker", async () => (await sound.speakerLevel()) > 0.02, { timeoutMs: 30000 });
    const windowCard = page.locator("section.voice-stage").getByRole("listitem", { name: me.displayName });
    await windowCard.waitFor();
    // The window marks its own user speaking from the host's capture level.
    await waitFor("the window's own card speaking", () => session.execute(
      "return [...document.querySelectorAll('section.voice-stage li.voice-card')].some((c) => c.textContent.includes('Window Voice') && c.classList.contains('is-speaking'));"));
    if (process.env.QUORVEL_SCREENSHOT_DIR) {
      writeFileSync(path.join(process.env.QUORVEL_SCREENSHOT_DIR, "voice-window.png"), await session.pageScreenshot());
      await page.screenshot({ path: path.join(process.env.QUORVEL_SCREENSHOT_DIR, "voice-browser.png") });
    }

    // The window's own mute: the browser stops hearing it and sees its microphone off.
    await session.click('.user-dock button[aria-label="Mikrofonu kapat"]');
    await waitFor("silence from the muted window", async () => (await receivedInBrowser(page)) < 0.005, { timeoutMs: 20000 });
    await windowCard.locator(".voice-card-state", { hasText: "Microphone off" }).waitFor({ timeout: 20000 });
    await session.click('.user-dock button[aria-label="Mikrofonu aç"]');
    await waitFor("the window heard again", async () => (await receivedInBrowser(page)) > 0.05, { timeoutMs: 20000 });

    // The browser user's own mute reaches the window from the media server, as in any client.
    const adminCardInWindow = (state) => session.execute(
      `return [...document.querySelectorAll('section.voice-stage li.voice-card')].some((c) => c.textContent.includes('Voice Admin') && c.textContent.includes(${JSON.stringify(state)}));`);
    await page.locator(".user-dock").getByRole("button", { name: "Mikrofonu kapat" }).click();
    await waitFor("the browser's mute shown in the window", () => adminCardInWindow("Mikrofon kapalı"), { timeoutMs: 20000 });
    await page.locator(".user-dock").getByRole("button", { name: "Mikrofonu aç" }).click();
    await waitFor("the browser's microphone open again in the window", async () => !(await adminCardInWindow("Mikrofon kapalı")), { timeoutMs: 20000 });
    await waitFor("the browser heard again in the window", async () => (await sound.speakerLevel()) > 0.02, { timeoutMs: 20000 });

    // Muted only for the window's user, from the occupant's menu: the window's speaker goes
    // quiet while the browser keeps hearing the window; undone, the voice comes back.
    const occupantMenu = () => session.execute(`
      const row = [...document.querySelectorAll('.voice-occupant')].find((r) => r.textContent.includes('Voice Admin'));
      if (!row) return false;
      row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 40, clientY: 40 }));
      return true;`);
    const toggleLocalMute = async () => {
      await waitFor("the occupant's menu", occupantMenu);
      await waitFor("the local mute toggle", () => session.execute(
        "const item = document.querySelector('.voice-occupant-menu [role=menuitemcheckbox]'); if (item) item.click(); return !!item;"));
    };
    await toggleLocalMute();
    await waitFor("the locally muted voice silent in the window", async () => (await sound.speakerLevel()) < 0.005, { timeoutMs: 20000 });
    assert.ok((await receivedInBrowser(page)) > 0.05, "a local mute in the window silenced the window for the browser");
    await session.execute("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); return true;");
    await toggleLocalMute();
    await waitFor("the voice back after the local mute", async () => (await sound.speakerLevel()) > 0.02, { timeoutMs: 20000 });

    // Leaving and joining again at once: the window is back in the room, heard and hearing.
    // Leave and the click on the channel come in one go, before the leave has ended.
    await session.execute(`
      document.querySelector('.user-dock button[aria-label="Ses kanalından ayrıl"]').click();
      [...document.querySelectorAll('[role=treeitem]')].find((r) => r.textContent.includes('Lounge')).click();
      return true;`);
    await waitFor("the window connected again", () => session.execute("return !!document.querySelector('.user-dock button[aria-label=\"Mikrofonu kapat\"]');"), { timeoutMs: 30000 });
    await waitFor("the rejoined window heard in the browser", async () => (await receivedInBrowser(page)) > 0.05, { timeoutMs: 30000 });
    await waitFor("the browser's voice received by the rejoined window", () => session.execute(
      "return [...document.querySelectorAll('section.voice-stage li.voice-card')].some((c) => c.textContent.includes('Voice Admin') && c.classList.contains('is-speaking'));"), { timeoutMs: 30000 });
    await waitFor("the browser heard in the rejoined window", async () => (await sound.speakerLevel()) > 0.02, { timeoutMs: 30000 });
    assert.equal(await session.execute("return document.querySelectorAll('.toast.is-error, [role=alert]').length;"), 0, "the rejoin showed an error");

    // A server mute by the administrator holds at the media server, whatever the window does.
    await service.api("PUT", `/servers/${server.id}/members/${mine.id}/mute`, { isMuted: true }, adminSession.token);
    await waitFor("silence from the server-muted window", async () => (await receivedInBrowser(page)) < 0.005, { timeoutMs: 20000 });
    await waitFor("the window showing its microphone off", () => session.execute("return !!document.querySelector('.user-dock button[aria-label=\"Mikrofonu aç\"]');"));
    // One reading can fall between two of the tone file's loops: wait for the room to be heard.
    await waitFor("the server-muted window still hearing the room", async () => (await sound.speakerLevel()) > 0.02, { timeoutMs: 20000 });
    await service.api("PUT", `/servers/${server.id}/members/${mine.id}/mute`, { isMuted: false }, adminSession.token);
    await waitFor("the window heard after the server mute is lifted", async () => (await receivedInBrowser(page)) > 0.05, { timeoutMs: 20000 });

    // Push-to-talk: the host holds the key for the whole desktop. After a reload (which also
    // resumes the room) in push-to-talk mode, the window is silent until the key goes down on
    // the X server and silent again once it comes up.
    await session.execute(`
      const stored = JSON.parse(localStorage.getItem('quorvel-settings'));
      stored.state.voiceActivationMode = 'push-to-talk';
      localStorage.setItem('quorvel-settings', JSON.stringify(stored));
      setTimeout(() => location.reload(), 0);
      return true;`);
    await waitFor("the window back in the room in push-to-talk mode", () => session.execute(
      "return !!document.querySelector('.user-dock button[aria-label=\"Mikrofonu aç\"]') && !!document.querySelector('section.voice-stage');"), { timeoutMs: 30000 });
    await waitFor("silence from the window while the key is up", async () => (await receivedInBrowser(page)) < 0.005, { timeoutMs: 20000 });
    execFileSync("xdotool", ["keydown", "alt+shift+v"]);
    try {
      await waitFor("the window heard while the key is down", async () => (await receivedInBrowser(page)) > 0.05, { timeoutMs: 20000 });
      await waitFor("the page told of the held key", () => session.execute("return !!document.querySelector('.user-dock button[aria-label=\"Mikrofonu kapat\"]');"));
    } finally {
      execFileSync("xdotool", ["keyup", "alt+shift+v"]);
    }
    await waitFor("silence from the window once the key is up", async () => (await receivedInBrowser(page)) < 0.005, { timeoutMs: 20000 });
    await waitFor("the page told of the released key", () => session.execute("return !!document.querySelector('.user-dock button[aria-label=\"Mikrofonu aç\"]');"));
  } catch (error) {
    console.log(`--- window log\n${session.hostLog()}\n--- LiveKit log (tail)\n${livekit.log().slice(-4000)}`);
    throw error;
  } finally {
    await session.stop();
    await context.close();
  }
});
