// The lists the interface and the service must agree on are kept once, in contract/ at the
// repository root; the service's build generates its headers from them. The interface keeps
// typed copies (literal unions need them), and these tests fail when a copy drifts.
import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import errorCodes from "../../contract/error-codes.json";
import hub from "../../contract/hub.json";
import permissions from "../../contract/permissions.json";
import { isTextKey } from "./i18n/tables";
import { HUB_EVENTS } from "./realtime/events";
import { PERMISSION_NAMES } from "./records";

const source = (file: string) => readFileSync(path.join(import.meta.dirname, file), "utf8");

/**
 * Codes the service answers that the text tables (fixed at their keys) have no text for: the
 * view shows its own fallback text for the action that failed ("The channel could not be
 * created."), which says more than a generic text for a transport or validation detail would.
 */
const SHOWN_WITH_THE_CALLERS_FALLBACK = [
  "auth.display_name_invalid",
  "auth.password_too_short",
  "channels.category_not_found",
  "channels.channel_not_found",
  "channels.layout_invalid",
  "channels.name_required",
  "channels.name_too_long",
  "channels.topic_too_long",
  "channels.type_invalid",
  "conversations.conversation_not_found",
  "conversations.member_limit_reached",
  "conversations.member_not_friend",
  "conversations.members_invalid",
  "conversations.name_too_long",
  "conversations.request_invalid",
  "friends.already_friends",
  "friends.block_not_found",
  "friends.friend_not_found",
  "friends.request_action_forbidden",
  "friends.request_already_sent",
  "friends.request_blocked",
  "friends.request_not_found",
  "friends.request_not_pending",
  "friends.search_query_invalid",
  "friends.target_invalid",
  "friends.user_not_found",
  "hub.busy",
  "hub.connection_not_found",
  "moderation.member_list_limit_invalid",
  "notifications.request_invalid",
  "permissions.name_invalid",
  "permissions.override_invalid",
  "release.manifest_invalid",
  "request.body_invalid",
  "request.body_too_large",
  "request.field_invalid",
  "request.headers_too_large",
  "request.json_too_deep",
  "request.malformed",
  "request.malformed_json",
  "request.method_not_allowed",
  "request.not_found",
  "request.origin_not_allowed",
  "request.route_not_found",
  "roles.color_invalid",
  "roles.default_role_locked",
  "roles.limit_reached",
  "roles.name_required",
  "roles.name_too_long",
  "roles.order_invalid",
  "roles.role_not_found",
  "server.internal_error",
  "servers.name_too_long",
  "storage.entity_too_large",
  "storage.entity_too_small",
  "storage.form_invalid",
  "storage.link_expired",
  "storage.method_not_allowed",
  "storage.object_exists",
  "storage.object_not_found",
  "storage.policy_expired",
  "storage.policy_violated",
  "storage.signature_invalid",
  "storage.unavailable",
  "users.display_name_invalid",
  "users.note_invalid",
  "users.status_invalid",
  "users.update_empty",
  "users.user_not_found",
  "voice.microphone_blocked",
  "voice.unavailable",
  "voice.webhook_unauthorized",
];

describe("lists shared with the service", () => {
  it("names the permissions the service knows, in its order", () => {
    expect([...PERMISSION_NAMES]).toEqual(permissions.permissions);
  });

  it("handles exactly the hub events the service can push, so none is dropped unheard", () => {
    expect([...HUB_EVENTS].sort()).toEqual([...hub.events].sort());
  });

  it("invokes only hub methods the service serves", () => {
    const invoked = [...source("./realtime/hub.ts").matchAll(/(?:invoke|signalTyping)\("([A-Za-z]+)"/g)].map((m) => m[1]);
    expect(invoked.length).toBeGreaterThan(0);
    expect(new Set(invoked)).toEqual(new Set(hub.methods));
  });

  it("has a text for every code the service answers, except the listed ones that show the caller's fallback", () => {
    const codes = errorCodes.codes;
    expect(codes.filter((code) => !isTextKey(`errors.api.${code}`))).toEqual(SHOWN_WITH_THE_CALLERS_FALLBACK);
  });
});
