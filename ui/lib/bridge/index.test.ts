import { afterEach, describe, expect, it, vi } from "vitest";
import { hostInvoke, hostListen, isDesktopHost } from "./index";

afterEach(() => {
  delete window.__QUORVEL_HOST__;
  delete window.__QUORVEL_BRIDGE__;
});

describe("host bridge outside the host", () => {
  it("reports no host, calls nothing and gives no-op subscriptions", async () => {
    expect(isDesktopHost()).toBe(false);
    await expect(hostInvoke("sync_tray_menu_state", {})).rejects.toBeTypeOf("string");
    const unlisten = await hostListen("quorvel://tray-action", () => {});
    expect(() => unlisten()).not.toThrow();
  });
});

describe("host bridge inside the host", () => {
  it("sends file bytes as binary and passes results and error texts through", async () => {
    const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
      if (command === "fail") throw "Geçersiz bağlantı.";
      return args;
    });
    window.__QUORVEL_HOST__ = true;
    window.__QUORVEL_BRIDGE__ = { invoke, listen: vi.fn(), registerCallback: vi.fn(), unregisterCallback: vi.fn() };
    expect(isDesktopHost()).toBe(true);
    const sent = (await hostInvoke("upload_presigned_post", { fileBytes: [1, 2, 255], fileName: "a" })) as Record<string, unknown>;
    expect(sent.fileBytes).toBeInstanceOf(Uint8Array);
    expect(Array.from(sent.fileBytes as Uint8Array)).toEqual([1, 2, 255]);
    await expect(hostInvoke("fail")).rejects.toBe("Geçersiz bağlantı.");
  });
});
