import { describe, expect, it } from "vitest";
import { VOICE_RESUME_STORAGE_KEY } from "../../../lib/api";
import { parseVoiceResumeRecord, readVoiceResumeRecord } from "./resumeRecord";

describe("the voice resume record", () => {
  it.each([
    ["a channel with its server", '{"scope":"channel","roomId":"v1","serverId":"s1"}', { scope: "channel", roomId: "v1", serverId: "s1" }],
    ["a conversation", '{"scope":"conversation","roomId":"c1","serverId":null}', { scope: "conversation", roomId: "c1", serverId: null }],
    ["an empty server id read as none", '{"scope":"channel","roomId":"v1","serverId":""}', { scope: "channel", roomId: "v1", serverId: null }],
    ["a server id that is not text read as none", '{"scope":"channel","roomId":"v1","serverId":7}', { scope: "channel", roomId: "v1", serverId: null }],
    ["a room id with spaces around kept as stored", '{"scope":"channel","roomId":" v1 "}', { scope: "channel", roomId: " v1 ", serverId: null }],
    ["text that is not JSON", "{scope:channel", null],
    ["JSON that is not an object", '"channel"', null],
    ["null", "null", null],
    ["an unknown scope", '{"scope":"server","roomId":"v1"}', null],
    ["a blank room id", '{"scope":"channel","roomId":"   "}', null],
    ["a room id that is not text", '{"scope":"channel","roomId":12}', null],
    ["no record", null, null],
  ])("%s", (_case, text, expected) => {
    expect(parseVoiceResumeRecord(text)).toEqual(expected);
  });

  it("is read from the window's session storage, not the lasting one", () => {
    localStorage.setItem(VOICE_RESUME_STORAGE_KEY, '{"scope":"channel","roomId":"v9"}');
    expect(readVoiceResumeRecord()).toBeNull();
    sessionStorage.setItem(VOICE_RESUME_STORAGE_KEY, '{"scope":"channel","roomId":"v1"}');
    expect(readVoiceResumeRecord()?.roomId).toBe("v1");
  });
});
