import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { loadLanguage, localeTags, translateIn, type Language } from "../lib/i18n";
import { newAccount, type TestAccount } from "./support/accounts";
import { apiCall, apiUser, sharedServer, type ApiUser } from "./support/api";
import { receivedAudioLevel, recordPeerConnections, toneWave, wave } from "./support/audio";
import { launchBrowser, voiceBrowserArgs } from "./support/browser";
import { startVoiceService } from "./support/livekit";
import type { RunningService } from "./support/service";

// Two people in one voice channel through the interface, against the real service and a real
// LiveKit server, each in Chromium whose fake microphone plays a steady tone (the media server
// counts a speaker only on sustained sound, which the built-in beeps are not). Ada's page is
// English, Bo's Turkish. Set QUORVEL_SCREENSHOT_DIR to keep pictures of the stage and dock.

let voiceService: Awaited<ReturnType<typeof startVoiceService>> | undefined;
let service: RunningService | undefined;
let browser: Browser | undefined;
let toneFolder: string | undefined;
const contexts: BrowserContext[] = [];

/** Four seconds of pink noise (steady background noise with no voice in it), from a fixed seed. */
function pinkNoiseWave(): Buffer {
  let seed = 12345;
  const white = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return (seed / 2147483648) * 2 - 1;
  };
  const values = new Float32Array(192_000);
  let [b0, b1, b2, b3, b4, b5, b6] = [0, 0, 0, 0, 0, 0, 0];
  for (let i = 0; i < values.length; i += 1) {
    const w = white();
    b0 = 0.99886 * b0 + w * 0.0555179;
    b1 = 0.99332 * b1 + w * 0.0750759;
    b2 = 0.969 * b2 + w * 0.153852;
    b3 = 0.8665 * b3 + w * 0.3104856;
    b4 = 0.55 * b4 + w * 0.5329522;
    b5 = -0.7616 * b5 - w * 0.016898;
    values[i] = (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362) * 0.08;
    b6 = w * 0.115926;
  }
  return wave(values);
}

beforeAll(async () => {
  await Promise.all([loadLanguage("en"), loadLanguage("tr")]);
  toneFolder = await mkdtemp(path.join(tmpdir(), "quorvel-tone-"));
  const tone = path.join(toneFolder, "tone.wav");
  await writeFile(tone, toneWave());
  voiceService = await startVoiceService({ webRoot: true });
  service = voiceService.service;
  browser = await launchBrowser([...voiceBrowserArgs, `--use-file-for-fake-audio-capture=${tone}`]);
});
afterEach(async () => {
  await Promise.all(contexts.splice(0).map((c) => c.close()));
});
afterAll(async () => {
  await browser?.close();
  await voiceService?.stop();
  if (toneFolder) await rm(toneFolder, { recursive: true, force: true });
});

async function signIn(account: TestAccount, language: Language, using: Browser, suppressNoise: boolean): Promise<Page> {
  const t = translateIn(language);
  const context = await using.newContext({ locale: localeTags[language], viewport: { width: 1280, height: 860 } });
  contexts.push(context);
  const page = await context.newPage();
  await page.addInitScript(recordPeerConnections);
  // A steady tone is what a noise suppressor removes: the tests that talk with the tone keep
  // suppression off, so what they check (hearing, speaking marks) does not hang on it.
  if (!suppressNoise) {
    await page.addInitScript(() => {
      const stored = JSON.parse(localStorage.getItem("quorvel-settings") ?? "{}") as { state?: Record<string, unknown>; version?: number };
      localStorage.setItem("quorvel-settings", JSON.stringify({ version: 0, ...stored, state: { ...stored.state, noiseSuppressionEnabled: false } }));
    });
  }
  await page.goto(service!.origin);
  await page.getByRole("textbox", { name: t("login.field.identifier") }).fill(account.username);
  await page.getByLabel(t("login.field.password")).fill(account.password);
  await page.getByRole("button", { name: t("login.submit.login") }).click();
  await page.getByRole("navigation", { name: t("serverSidebar.dockLabel") }).waitFor();
  return page;
}

async function setUp(using: Browser = browser!, suppressNoise = false): Promise<{ ada: ApiUser; bo: ApiUser; adaPage: Page; boPage: Page }> {
  const origin = service!.origin;
  const ada = await apiUser(origin, newAccount("ada"));
  const bo = await apiUser(origin, newAccount("bo"));
  const shared = await sharedServer(origin, ada, [bo], { server: "Harbour", channel: "general" });
  await apiCall(origin, ada, "POST", `/servers/${shared.serverId}/channels`, { name: "Lounge", type: "voice" });
  const [adaPage, boPage] = await Promise.all([signIn(ada.account, "en", using, suppressNoise), signIn(bo.account, "tr", using, suppressNoise)]);
  return { ada, bo, adaPage, boPage };
}

const stage = (page: Page) => page.locator("section.voice-stage");
const card = (page: Page, name: string) => stage(page).getByRole("listitem", { name });
const loungeRow = (page: Page) => page.getByRole("treeitem", { name: /Lounge/ });
const audioElements = (page: Page) => page.locator("[data-voice-audio] audio").count();

async function waitForCards(page: Page, names: string[]): Promise<void> {
  for (const name of names) await card(page, name).waitFor();
  await expect.poll(() => stage(page).getByRole("listitem").count()).toBe(names.length);
}

async function saveScreens(pages: Record<string, Page>, step: string): Promise<void> {
  const folder = process.env.QUORVEL_SCREENSHOT_DIR;
  if (!folder) return;
  await mkdir(folder, { recursive: true });
  for (const [name, page] of Object.entries(pages)) {
    await page.screenshot({ path: path.join(folder, `voice-${step}-${name}.png`) });
  }
}

describe("a voice channel shared by two people", () => {
  it("both join from the channel list and hear each other; the speaking mark follows whoever talks; mute and deafen work", async () => {
    const { ada, bo, adaPage, boPage } = await setUp();
    const adaName = ada.account.displayName;
    const boName = bo.account.displayName;
    await saveScreens({ en: adaPage }, "before-join");

    await loungeRow(adaPage).click();
    await stage(adaPage).getByText("Live stage").waitFor();
    await waitForCards(adaPage, [adaName]);
    await loungeRow(boPage).click();
    await stage(boPage).getByText("Canlı sahne").waitFor();

    await waitForCards(adaPage, [adaName, boName]);
    await waitForCards(boPage, [adaName, boName]);
    await expect.poll(() => adaPage.getByRole("img", { name: /^Ses sunucusu • (çok iyi|iyi|zayıf|ölçülüyor)$/ }).count()).toBe(1);
    expect(await adaPage.locator(".user-dock").getByText("Harbour / Lounge").count()).toBe(1);

    // Each hears the other: audio above silence arrives from the room on both sides.
    await expect.poll(() => receivedAudioLevel(adaPage), { timeout: 20_000 }).toBeGreaterThan(0.001);
    await expect.poll(() => receivedAudioLevel(boPage), { timeout: 20_000 }).toBeGreaterThan(0.001);
    expect(await audioElements(adaPage)).toBe(1);

    // Bo mutes: Ada sees his microphone off, and only Ada's card lights up, on both pages.
    await boPage.locator(".user-dock").getByRole("button", { name: "Mikrofonu kapat" }).click();
    await boPage.locator(".user-dock").getByRole("button", { name: "Mikrofonu aç" }).waitFor();
    await card(adaPage, boName).getByText("Microphone off").first().waitFor();
    await expect.poll(() => card(adaPage, adaName).getAttribute("class"), { timeout: 20_000 }).toContain("is-speaking");
    await expect.poll(() => card(boPage, adaName).getAttribute("class"), { timeout: 20_000 }).toContain("is-speaking");
    await expect.poll(() => boPage.locator(".voice-occupant.is-speaking .occupant-name").allTextContents(), { timeout: 20_000 }).toEqual([adaName]);
    expect(await card(adaPage, boName).getAttribute("class")).not.toContain("is-speaking");
    expect(await card(boPage, boName).getAttribute("class")).not.toContain("is-speaking");
    await saveScreens({ en: adaPage, tr: boPage }, "talking");

    // Ada deafens: no remote sound plays for her and her microphone goes off with it.
    await adaPage.locator(".user-dock").getByRole("button", { name: "Sesi kapat" }).click();
    await adaPage.locator(".user-dock").getByRole("button", { name: "Sesi aç" }).waitFor();
    expect(await audioElements(adaPage)).toBe(0);
    await card(boPage, adaName).getByText("Mikrofon kapalı").first().waitFor();

    // Undeafened, both come back.
    await adaPage.locator(".user-dock").getByRole("button", { name: "Sesi aç" }).click();
    await expect.poll(() => audioElements(adaPage)).toBe(1);
    await expect.poll(() => card(boPage, adaName).locator(".voice-card-note").textContent()).toBe("Ses hattı açık");

    // Ada mutes Bo only for herself from his entry in the channel tree: his voice plays at
    // nothing for her, his card says so, and Bo still hears Ada. Undone, he plays again.
    const boAudio = () => adaPage.locator("[data-voice-audio] audio").evaluate((el: HTMLAudioElement) => el.volume);
    await adaPage.locator(".voice-occupant", { hasText: boName }).click({ button: "right" });
    const menu = adaPage.getByRole("menu", { name: boName });
    await saveScreens({ en: adaPage }, "occupant-menu");
    await menu.getByRole("menuitemcheckbox", { name: /Mute only for me/ }).click();
    await expect.poll(boAudio).toBe(0);
    await card(adaPage, boName).getByText("Locally muted").waitFor();
    await adaPage.getByText(`${boName} is now muted only for you`).waitFor();
    await expect.poll(() => receivedAudioLevel(boPage), { timeout: 20_000 }).toBeGreaterThan(0.001);
    expect(await boPage.locator("[data-voice-audio] audio").evaluate((el: HTMLAudioElement) => el.volume)).toBe(1);
    await menu.getByRole("slider", { name: "User volume" }).evaluate((el: HTMLInputElement) => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(el, "50");
      el.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await menu.getByRole("menuitemcheckbox", { name: /Mute only for me/ }).click();
    await expect.poll(boAudio).toBe(0.5);
    await adaPage.keyboard.press("Escape");
    await expect.poll(() => menu.count()).toBe(0);
    await boPage.locator(".voice-occupant", { hasText: adaName }).click({ button: "right" });
    await boPage.getByRole("menu", { name: adaName }).getByRole("slider", { name: "Kullanıcı ses düzeyi" }).waitFor();
    await saveScreens({ en: adaPage, tr: boPage }, "locally-muted");
    await boPage.keyboard.press("Escape");
  });

  it("a reload rejoins the room; leaving ends it for good", async () => {
    const { ada, bo, adaPage, boPage } = await setUp();
    const adaName = ada.account.displayName;
    const boName = bo.account.displayName;
    await loungeRow(adaPage).click();
    await loungeRow(boPage).click();
    await waitForCards(adaPage, [adaName, boName]);

    await boPage.reload();
    await stage(boPage).getByText("Canlı sahne").waitFor();
    await waitForCards(boPage, [adaName, boName]);
    await waitForCards(adaPage, [adaName, boName]);
    await expect.poll(() => receivedAudioLevel(boPage), { timeout: 20_000 }).toBeGreaterThan(0.001);

    await boPage.locator(".user-dock").getByRole("button", { name: "Ses kanalından ayrıl" }).click();
    await stage(boPage).getByRole("button", { name: "Kanala katıl" }).waitFor();
    await waitForCards(adaPage, [adaName]);

    await boPage.reload();
    await boPage.getByRole("navigation", { name: "Sunucular" }).waitFor();
    await boPage.locator(".user-dock").getByRole("img", { name: "Ses sunucusu • bağlı değil" }).waitFor();
    expect(await stage(boPage).count()).toBe(0);
    expect(await card(adaPage, boName).count()).toBe(0);
  });
});

describe("noise suppression in the page", () => {
  // The cut measured here is 9 to 15 dB, lower when the machine is busy (frames the suppressor
  // misses pass unprocessed); 6 dB still tells a working suppressor from none.
  it("cuts a microphone that hears only steady noise by at least 6 dB at the listener, and switches off after a reload", async () => {
    const folder = await mkdtemp(path.join(tmpdir(), "quorvel-noise-"));
    const noise = path.join(folder, "pink.wav");
    await writeFile(noise, pinkNoiseWave());
    const noisy = await launchBrowser([...voiceBrowserArgs, `--use-file-for-fake-audio-capture=${noise}`]);
    try {
      const { ada, bo, adaPage, boPage } = await setUp(noisy, true);
      const warnings: string[] = [];
      adaPage.on("console", (message) => {
        if (message.text().includes("[RNNoise]")) warnings.push(message.text());
      });
      await loungeRow(adaPage).click();
      await loungeRow(boPage).click();
      await waitForCards(boPage, [ada.account.displayName, bo.account.displayName]);
      await expect.poll(() => receivedAudioLevel(boPage), { timeout: 20_000 }).toBeGreaterThan(0);

      // The mean level Bo receives over twenty readings, a fifth of a second apart.
      const meanLevel = async () => {
        const levels: number[] = [];
        await expect
          .poll(async () => levels.push(await receivedAudioLevel(boPage)), { timeout: 30_000, interval: 200 })
          .toBeGreaterThanOrEqual(20);
        return levels.reduce((a, b) => a + b, 0) / levels.length;
      };
      const suppressed = await meanLevel();
      expect(warnings).toEqual([]);

      await adaPage.evaluate(() => {
        const stored = JSON.parse(localStorage.getItem("quorvel-settings") ?? "{}") as { state?: Record<string, unknown>; version?: number };
        localStorage.setItem("quorvel-settings", JSON.stringify({ version: 0, ...stored, state: { ...stored.state, noiseSuppressionEnabled: false } }));
      });
      await adaPage.reload();
      await stage(adaPage).getByText("Live stage").waitFor();
      await expect.poll(() => receivedAudioLevel(boPage), { timeout: 20_000 }).toBeGreaterThan(suppressed * 2);
      const plain = await meanLevel();
      const cut = 20 * Math.log10(plain / Math.max(suppressed, 1e-6));
      expect(cut, `noise alone: ${plain} plain, ${suppressed} suppressed`).toBeGreaterThanOrEqual(6);
    } finally {
      await Promise.all(contexts.splice(0).map((c) => c.close()));
      await noisy.close();
      await rm(folder, { recursive: true, force: true });
    }
  });
});
