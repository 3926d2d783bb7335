import { deflateSync } from "node:zlib";
import type { Download, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { newAccount } from "./support/accounts";
import { apiUser, sharedServer } from "./support/api";
import { usePeople } from "./support/people";

// One person attaches a picture and a PDF in a channel of the real service; another sees the
// picture's box at its final size before the picture arrives, previews it and saves the PDF.

const people = usePeople();
const origin = () => people.service.origin;

/** A real PNG of the given size: the service reads its size from the header. */
function png(width: number, height: number): Buffer {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes: Buffer) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff]! ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const out = Buffer.alloc(8 + data.length + 4);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3, 0x60)]);
  const pixels = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(pixels)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

async function openChannel(page: Page, serverName: string) {
  await page.getByRole("navigation", { name: "Servers" }).getByRole("button", { name: serverName, exact: true }).click();
  await page.getByRole("tree", { name: "Channels" }).locator(".channel-row", { hasText: "general" }).click();
  await page.getByPlaceholder("Send a message to #general").waitFor();
}

describe("attachments", () => {
  it("a picture and a PDF travel with a message: the box is sized before the picture loads, the preview opens and closes, the PDF saves byte for byte", async () => {
    const ada = await apiUser(origin(), newAccount("ada"));
    const bo = await apiUser(origin(), newAccount("bo"));
    await sharedServer(origin(), ada, [bo], { server: "Files Lab", channel: "general" });
    const picture = png(480, 240);
    const pdf = Buffer.concat([Buffer.from("%PDF-1.4\n"), Buffer.alloc(300_000, 0x41), Buffer.from("\n%%EOF\n")]);

    const b = await people.signIn(bo.account, { width: 1280, height: 860 });
    // Bo's browser holds back every stored file until told: the boxes must be right without them.
    let release: () => void = () => {};
    const released = new Promise<void>((resolve) => (release = resolve));
    await b.route("**/storage/objects/**", async (route) => {
      await released;
      await route.continue();
    });
    await openChannel(b, "Files Lab");

    const a = await people.signIn(ada.account, { width: 1280, height: 860 });
    await openChannel(a, "Files Lab");
    await a.getByTestId("composer-file-input").setInputFiles([
      { name: "chart.png", mimeType: "image/png", buffer: picture },
      { name: "report.pdf", mimeType: "application/pdf", buffer: pdf },
    ]);
    const pending = a.getByRole("list", { name: "Attachments", exact: true });
    await pending.getByText("chart.png").waitFor();
    await pending.getByText("report.pdf").waitFor();
    await a.getByRole("button", { name: "Send message" }).click();
    await pending.waitFor({ state: "detached" });

    const row = b.locator(".message-row").filter({ has: b.getByRole("list", { name: "Message attachments" }) });
    const thumbnail = row.getByRole("button", { name: "Preview image chart.png" });
    await thumbnail.waitFor();
    // 480 x 240 fits the 320 x 240 box at 320 x 160, before a byte of the picture arrived.
    const box = await thumbnail.locator(".message-attachment-thumb").boundingBox();
    expect([Math.round(box!.width), Math.round(box!.height)]).toEqual([320, 160]);
    expect(await thumbnail.locator("img.is-loaded").count()).toBe(0);
    release();
    await thumbnail.locator("img.is-loaded").waitFor();
    expect(Math.round((await thumbnail.locator(".message-attachment-thumb").boundingBox())!.height)).toBe(160);

    await thumbnail.click();
    const dialog = b.getByRole("dialog", { name: "chart.png preview" });
    await dialog.waitFor();
    await b.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });

    const downloaded = new Promise<Download>((resolve) => {
      b.on("download", resolve);
      b.context().on("page", (popup) => popup.on("download", resolve));
    });
    await row.getByRole("button", { name: "Download" }).click();
    const download = await downloaded;
    expect(download.suggestedFilename()).toBe("report.pdf");
    const saved = await download.path();
    const { readFile } = await import("node:fs/promises");
    expect(Buffer.compare(await readFile(saved), pdf)).toBe(0);
    await b.getByText("Download started").waitFor();
  });
});
