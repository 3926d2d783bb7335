/*
 * Serves server invites over HTTP through three routes: creating an invite, previewing one by its
 * code, and joining a server with one. Invites live in the `invites` table. `find_invite` reads
 * one by code, joined with its creator's display name, and `invite_json` and the preview turn it
 * into replies. Creating and joining each run in one transaction, so the new row, or the new
 * membership together with the higher use count, commits as a whole or not at all. Joining calls
 * `members_changed` only after the transaction's scope has closed.
 */
#include <sodium.h>

#include "domain/common/crypto.hpp"
#include "domain/common/json_values.hpp"
#include "domain/servers/member_access.hpp"
#include "domain/servers/server_domain.hpp"
#include "domain/servers/servers.hpp"

namespace quorvel::domain {

namespace {

using http::ApiError;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

// Hours used when the body gives no expiresInHours and the invite is not unlimited.
constexpr std::int64_t kDefaultInviteHours = 24;
// Thirty days: 24 * 30 = 720 hours is the largest expiry accepted.
constexpr std::int64_t kMaxInviteHours = 24 * 30;
// A maxUses of 0 is also accepted, and it means no limit.
constexpr std::int64_t kMaxInviteUses = 1000;
// Eight characters from 62 symbols give 62^8, about 2.2e14, possible codes.
constexpr std::size_t kInviteCodeLength = 8;

// Letters and digits only, so a code survives being pasted into any link form.
std::string new_invite_code() {
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string code;
  for (std::size_t i = 0; i < kInviteCodeLength; ++i) {
    // randombytes_uniform picks an index in [0, 62) without modulo bias.
    code.push_back(alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))]);
  }
  return code;
}

// An absent value becomes JSON null instead of a dropped key, so clients always see the member.
json nullable_number(const std::optional<std::int64_t>& value) { return value ? json(*value) : json(nullptr); }

// A member that is absent or null counts as not given; any other non-integer, such as 2.5 or "3",
// gives a 400 with the caller's code and message.
std::optional<std::int64_t> whole_number(const json& body, const char* member, const char* code, const char* message) {
  auto it = body.find(member);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_number_integer() && !it->is_number_unsigned()) throw ApiError(400, code, message);
  return it->get<std::int64_t>();
}

struct InviteRow {
  std::string id;
  std::string server_id;
  std::string code;
  std::string created_at;
  std::optional<std::string> expires_at;
  // An integer copy of the expiry kept beside the text form, so the join check compares numbers
  // instead of parsing dates.
  std::optional<std::int64_t> expires_at_epoch;
  std::optional<std::int64_t> max_uses;
  std::int64_t use_count = 0;
  std::string creator_display_name;
};

// Returns nullopt when no row matches the code; the creator's display name comes from the users
// join.
std::optional<InviteRow> find_invite(store::Session& session, const std::string& code) {
  auto st = session.statement(
      "SELECT i.id, i.server_id, i.code, i.created_at, i.expires_at, i.expires_at_epoch, i.max_uses, i.use_count, "
      "u.display_name FROM invites i JOIN users u ON u.id = i.creator_id WHERE i.code = ?1");
  st.bind(1, code);
  if (!st.step()) return std::nullopt;
  InviteRow row;
  row.id = st.text(0);
  row.server_id = st.text(1);
  row.code = st.text(2);
  row.created_at = st.text(3);
  row.expires_at = st.optional_text(4);
  if (!st.is_null(5)) row.expires_at_epoch = st.integer(5);
  if (!st.is_null(6)) row.max_uses = st.integer(6);
  row.use_count = st.integer(7);
  row.creator_display_name = st.text(8);
  return row;
}

json invite_json(const InviteRow& row) {
  return {{"id", row.id},
          {"code", row.code},
          {"createdAt", row.created_at},
          {"expiresAt", text_or_null(row.expires_at)},
          {"maxUses", nullable_number(row.max_uses)},
          {"useCount", row.use_count},
          {"creatorDisplayName", row.creator_display_name}};
}

[[noreturn]] void invite_not_found() { throw ApiError(404, "invites.not_found", "Invite not found."); }

// Invites come in two lifetimes: a number of hours (24 unless said otherwise) or, with both
// CreateInvites and ManageInvites, no expiry at all.
Reply create_invite(Services& s, RequestContext& ctx) {
  const auto& body = ctx.body();
  bool unlimited = ctx.optional_bool("isUnlimited").value_or(false);
  auto hours = whole_number(body, "expiresInHours", "invites.expiry_invalid", "The invite expiry is invalid.");
  auto max_uses = whole_number(body, "maxUses", "invites.max_uses_invalid", "The invite usage limit is invalid.");
  // A permanent invite that also gives hours is refused; the hours are not ignored.
  if (unlimited && hours) throw ApiError(400, "invites.expiry_invalid", "A permanent invite has no expiry.");
  if (!unlimited && hours && (*hours < 1 || *hours > kMaxInviteHours)) {
    throw ApiError(400, "invites.expiry_invalid", "The invite expiry is invalid.", {{"min", 1}, {"max", kMaxInviteHours}});
  }
  if (max_uses && (*max_uses < 0 || *max_uses > kMaxInviteUses)) {
    throw ApiError(400, "invites.max_uses_invalid", "The invite usage limit is invalid.", {{"max", kMaxInviteUses}});
  }
  // A maxUses of 0 and an absent maxUses are stored the same way, as NULL, meaning no limit.
  if (max_uses == 0) max_uses.reset();

  auto session = s.db.session();
  store::Transaction tx(session);
  // The permission check runs inside the transaction, and permanent invites also need
  // ManageInvites.
  auto view = caller_as_member(session, ctx, Permission::CreateInvites);
  if (unlimited) view.require(Permission::ManageInvites);

  auto now = s.clock();
  InviteRow row;
  row.id = new_uuid();
  row.server_id = view.server.id;
  row.created_at = iso8601(now);
  if (!unlimited) {
    // Without expiresInHours the expiry is now + 24 h, and expiresInHours 48 gives now + 48 h;
    // permanent invites leave both expiry fields empty.
    auto expiry = now + std::chrono::hours(hours.value_or(kDefaultInviteHours));
    row.expires_at = iso8601(expiry);
    row.expires_at_epoch = epoch_seconds(expiry);
  }
  row.max_uses = max_uses;
  // Draws codes until one is unused; attempts 0 to 10 make eleven draws before the loop gives up
  // with a runtime_error.
  for (int attempt = 0;; ++attempt) {
    row.code = new_invite_code();
    auto clash = session.statement("SELECT 1 FROM invites WHERE code = ?1");
    clash.bind(1, row.code);
    if (!clash.step()) break;
    if (attempt == 10) throw std::runtime_error("no free invite code after 10 attempts");
  }
  auto st = session.statement(
      "INSERT INTO invites (id, server_id, code, creator_id, created_at, expires_at, expires_at_epoch, max_uses) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  st.bind(1, row.id).bind(2, row.server_id).bind(3, row.code).bind(4, ctx.user_id()).bind(5, row.created_at);
  st.bind(6, row.expires_at);
  // NULL is bound explicitly for a missing expiry or limit, so those columns read back as absent.
  if (row.expires_at_epoch) st.bind(7, *row.expires_at_epoch); else st.bind(7, std::nullopt);
  if (row.max_uses) st.bind(8, *row.max_uses); else st.bind(8, std::nullopt);
  st.run();
  // The creator's display name is only reachable through find_invite's users join, so the new row
  // is read back before commit.
  row.creator_display_name = find_invite(session, row.code)->creator_display_name;
  tx.commit();
  return Reply(invite_json(row), 201);
}

json preview_invite(Services& s, const RequestContext& ctx) {
  auto session = s.db.session();
  auto invite = find_invite(session, ctx.param("code"));
  if (!invite) invite_not_found();
  auto server = find_server(session, invite->server_id);
  // An invite whose server lookup fails gets its own 404 code, separate from an unknown code.
  if (!server) throw ApiError(404, "invites.server_not_found", "The server behind this invite could not be found.");
  return {{"serverId", server->id},
          {"serverName", server->name},
          {"serverIconUrl", text_or_null(server->icon_url)},
          {"memberCount", member_count(session, server->id)},
          {"expiresAt", text_or_null(invite->expires_at)},
          {"maxUses", nullable_number(invite->max_uses)},
          {"useCount", invite->use_count}};
}

// A member is told so before anything else, so an old link still opens their server.
Reply join_invite(Services& s, const ServerEvents& events, RequestContext& ctx) {
  // Filled inside the block below so the reply can be sent after the session is released.
  json answer;
  std::string server_id;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto invite = find_invite(session, ctx.param("code"));
    if (!invite) invite_not_found();
    server_id = invite->server_id;
    // Membership is checked first, so a member gets 409 with serverId even when the invite has
    // expired or is used up.
    if (is_member(session, server_id, ctx.user_id())) {
      throw ApiError(409, "invites.already_member", "You are already a member of this server.", {{"serverId", server_id}});
    }
    auto banned = session.statement("SELECT 1 FROM server_bans WHERE server_id = ?1 AND user_id = ?2 AND is_active = 1");
    banned.bind(1, server_id).bind(2, ctx.user_id());
    if (banned.step()) throw ApiError(403, "invites.server_banned", "You are not allowed to join this server.");
    // Expiry is inclusive: an invite whose epoch equals the current second has already expired.
    if (invite->expires_at_epoch && *invite->expires_at_epoch <= epoch_seconds(s.clock())) {
      throw ApiError(410, "invites.expired", "This invite has expired.");
    }
    // With max_uses 5 and use_count 5 the join is refused; the count only grows on a successful
    // join just below.
    if (invite->max_uses && invite->use_count >= *invite->max_uses) {
      throw ApiError(410, "invites.max_uses_exceeded", "This invite can no longer be used.");
    }
    // The member row and the use count change in the same transaction, so a failure leaves
    // neither.
    add_member(session, server_id, ctx.user_id(), now_text(s));
    session.statement("UPDATE invites SET use_count = use_count + 1 WHERE id = ?1").bind(1, invite->id).run();
    // The answer is built from the new member's view before the commit.
    answer = server_json(session, load_member_view(session, server_id, ctx.user_id()));
    tx.commit();
  }
  // Runs after the block, once the transaction is committed and the session released.
  events.members_changed(server_id);
  return Reply(answer);
}

}  // namespace

// The lambdas capture s and e by reference, so both must outlive the router.
void add_invite_routes(http::Router& router, Services& s, const ServerEvents& e) {
  router.add("POST", "/servers/{serverId}/invites", [&s](RequestContext& ctx) { return create_invite(s, ctx); });
  router.add("GET", "/invites/{code}", [&s](RequestContext& ctx) { return Reply(preview_invite(s, ctx)); });
  router.add("POST", "/invites/{code}/join", [&s, &e](RequestContext& ctx) { return join_invite(s, e, ctx); });
}

}  // namespace quorvel::domain
