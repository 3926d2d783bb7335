import { describe, expect, it } from "vitest";
import { pickMediaEngine } from "./chooseEngine";

describe("which media plane carries the room", () => {
  it.each([
    [{ webRtc: true, hostBridge: false }, "page"],
    // A host whose web view has WebRTC uses it: the choice is by capability, not by host.
    [{ webRtc: true, hostBridge: true }, "page"],
    [{ webRtc: false, hostBridge: true }, "host"],
    [{ webRtc: false, hostBridge: false }, null],
  ] as const)("%j -> %s", (capabilities, expected) => {
    expect(pickMediaEngine(capabilities)).toBe(expected);
  });
});
