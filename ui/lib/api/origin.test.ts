import { describe, expect, it } from "vitest";
import { resolveApiOrigin, type OriginContext } from "./origin";

const base: OriginContext = {
  runtimeApiOrigin: undefined,
  pageProtocol: "http:",
  pageOrigin: "http://127.0.0.1:40123",
  buildApiOrigin: "https://api.quorvel.app",
  buildWebOrigin: "https://quorvel.app",
};

describe("resolveApiOrigin", () => {
  it.each([
    ["an origin the host injected", { runtimeApiOrigin: "http://127.0.0.1:9000/" }, "http://127.0.0.1:9000"],
    ["a blank injected origin", { runtimeApiOrigin: "  ", pageProtocol: "quorvel-app:" }, "https://api.quorvel.app"],
    ["the desktop host's own scheme", { pageProtocol: "quorvel-app:", pageOrigin: "quorvel-app://localhost" }, "https://api.quorvel.app"],
    ["the service's public site", { pageProtocol: "https:", pageOrigin: "https://quorvel.app" }, "https://api.quorvel.app"],
    ["a page the local service serves", {}, "http://127.0.0.1:40123"],
  ])("uses %s", (_name, overrides, expected) => {
    expect(resolveApiOrigin({ ...base, ...overrides })).toBe(expected);
  });
});
