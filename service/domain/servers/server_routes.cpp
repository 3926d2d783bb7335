/*
 * Handles a server's own routes: listing and creating servers, renaming, deleting and leaving
 * them, the mention preference, member lists, read states, commands and emojis. It also holds the
 * helpers now_text and required_name, which the route files share. add_server_domain_routes wires
 * ServerEvents and the hub's group checks to Services and then registers every part's routes.
 * Writing handlers commit inside a scoped block. Then, with the session released, they call
 * recheck_hub_groups and announce through ServerEvents, in that order.
 */
#include <charconv>

#include "domain/common/crypto.hpp"
#include "domain/common/validation.hpp"
#include "domain/messages/bot_commands.hpp"
#include "domain/messages/messages.hpp"
#include "domain/notifications/notifications.hpp"
#include "domain/servers/member_access.hpp"
#include "domain/servers/server_domain.hpp"
#include "domain/servers/servers.hpp"

namespace quorvel::domain {

namespace {

using http::ApiError;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

constexpr std::size_t kMaxServerNameLength = 100;
constexpr int kDefaultDirectoryLimit = 120;
constexpr int kMaxDirectoryLimit = 500;

std::string server_name(const RequestContext& ctx) {
  return required_name(ctx, "name", kMaxServerNameLength, "moderation.server_name_required", "servers.name_too_long");
}

json list_servers(Services& s, const std::string& user_id) {
  auto session = s.db.session();
  // Servers come back in join order, and rowid breaks ties between joins with the same timestamp.
  auto st = session.statement(
      "SELECT m.server_id FROM server_members m WHERE m.user_id = ?1 ORDER BY m.joined_at, m.rowid");
  st.bind(1, user_id);
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.text(0));
  auto list = json::array();
  // There is one load_member_view per server, so the work grows with the number of servers joined.
  for (const auto& id : ids) list.push_back(server_json(session, load_member_view(session, id, user_id)));
  return list;
}

json create_server(Services& s, RequestContext& ctx) {
  // The name is checked before any session opens, so a bad name costs no database work.
  auto name = server_name(ctx);
  auto now = now_text(s);
  auto id = new_uuid();
  auto session = s.db.session();
  store::Transaction tx(session);
  session.statement("INSERT INTO servers (id, name, owner_id, created_at) VALUES (?1, ?2, ?3, ?4)")
      .bind(1, id)
      .bind(2, name)
      .bind(3, ctx.user_id())
      .bind(4, now)
      .run();
  // The default role gets position 0, the system-default flag and kDefaultRolePermissions.
  session
      .statement(
          "INSERT INTO roles (id, server_id, name, permissions, position, is_system_default) VALUES (?1, ?2, ?3, ?4, 0, 1)")
      .bind(1, new_uuid())
      .bind(2, id)
      .bind(3, "@everyone")
      .bind(4, store_permissions(kDefaultRolePermissions))
      .run();
  add_member(session, id, ctx.user_id(), now);
  // Built before the commit from the rows just written. No event is sent, since the creator is the
  // only member.
  auto answer = server_json(session, load_member_view(session, id, ctx.user_id()));
  tx.commit();
  return answer;
}

Reply rename_server(Services& s, const ServerEvents& events, RequestContext& ctx) {
  auto name = server_name(ctx);
  json answer;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto view = caller_as_member(session, ctx, Permission::ManageServerSettings);
    session.statement("UPDATE servers SET name = ?2 WHERE id = ?1").bind(1, view.server.id).bind(2, name).run();
    // Patched in memory rather than reloaded.
    view.server.name = name;
    answer = server_json(session, view);
    tx.commit();
  }
  events.server_updated(ctx.param("serverId"));
  return answer;
}

Reply delete_server(Services& s, const ServerEvents& events, RequestContext& ctx) {
  std::vector<std::string> members;
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto view = caller_as_member(session, ctx);
    // Only the owner may delete, whatever their permissions.
    if (!view.is_owner()) forbid();
    // Members are read before the server row is deleted, so it is known whom to recheck and
    // notify.
    auto st = session.statement("SELECT user_id FROM server_members WHERE server_id = ?1");
    st.bind(1, view.server.id);
    while (st.step()) members.push_back(st.text(0));
    session.statement("DELETE FROM servers WHERE id = ?1").bind(1, view.server.id).run();
    tx.commit();
  }
  // Skipped when empty, because an empty list would make recheck_hub_groups look up every member
  // itself.
  if (!members.empty()) recheck_hub_groups(s, ctx.param("serverId"), members);
  events.server_removed(ctx.param("serverId"), members);
  events.membership_ended(ctx.param("serverId"), members);
  return Reply::no_content();
}

Reply leave_server(Services& s, const ServerEvents& events, RequestContext& ctx) {
  {
    auto session = s.db.session();
    store::Transaction tx(session);
    auto view = caller_as_member(session, ctx);
    if (view.is_owner()) {
      throw ApiError(400, "moderation.owner_cannot_leave", "The server owner cannot leave the server.");
    }
    // Rules aimed at the member would otherwise outlive the membership and apply again on return.
    session.statement("DELETE FROM permission_overrides WHERE server_id = ?1 AND target_user_id = ?2")
        .bind(1, view.server.id)
        .bind(2, ctx.user_id())
        .run();
    session.statement("DELETE FROM server_members WHERE server_id = ?1 AND user_id = ?2")
        .bind(1, view.server.id)
        .bind(2, ctx.user_id())
        .run();
    tx.commit();
  }
  // The recheck comes first, so the leaver is out of the server's group before members_changed
  // reaches it. server_removed then reaches them directly.
  recheck_hub_groups(s, ctx.param("serverId"), {ctx.user_id()});
  events.members_changed(ctx.param("serverId"));
  events.server_removed(ctx.param("serverId"), {ctx.user_id()});
  events.membership_ended(ctx.param("serverId"), {ctx.user_id()});
  return Reply::no_content();
}

Reply update_mention_preference(Services& s, const ServerEvents& events, RequestContext& ctx) {
  auto enabled = ctx.optional_bool("mentionsEnabled");
  if (!enabled) {
    throw ApiError(400, "request.field_invalid", "The member 'mentionsEnabled' must be a boolean.",
                   {{"field", "mentionsEnabled"}, {"expected", "a boolean"}});
  }
  {
    // A single UPDATE, so no transaction is opened.
    auto session = s.db.session();
    auto view = caller_as_member(session, ctx);
    session.statement("UPDATE server_members SET mentions_enabled = ?3 WHERE server_id = ?1 AND user_id = ?2")
        .bind(1, view.server.id)
        .bind(2, ctx.user_id())
        .bind(3, *enabled)
        .run();
  }
  events.members_changed(ctx.param("serverId"));
  return json{{"userId", ctx.user_id()}, {"mentionsEnabled", *enabled}};
}

// Directory cursors name the last member of a page by its sort key, so a page boundary stays
// put when members join or leave in between.
std::string encode_cursor(const std::string& sort_name, const std::string& user_id) {
  // The cursor is the JSON array [sort_name, user_id] in base64, with the URL-safe alphabet and no
  // padding. A 7-byte text gives 10 characters instead of 12 ending in ==.
  auto text = json::array({sort_name, user_id}).dump();
  auto encoded = base64_encode(text);
  for (auto& c : encoded) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!encoded.empty() && encoded.back() == '=') encoded.pop_back();
  return encoded;
}

std::optional<std::pair<std::string, std::string>> decode_cursor(std::string cursor) {
  for (auto& c : cursor) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  while (cursor.size() % 4 != 0) cursor.push_back('=');
  auto text = base64_decode(cursor);
  if (!text) return std::nullopt;
  auto value = json::parse(*text, nullptr, false);
  // Anything but an array of exactly two strings is rejected in the same way as bad base64.
  if (!value.is_array() || value.size() != 2 || !value[0].is_string() || !value[1].is_string()) return std::nullopt;
  return std::pair{value[0].get<std::string>(), value[1].get<std::string>()};
}

int directory_limit(const RequestContext& ctx) {
  auto text = ctx.query("limit");
  if (text.empty()) return kDefaultDirectoryLimit;
  int limit = 0;
  // The whole text must be a number from 1 to 500. For example, 12x fails the end check, -3 fails
  // the range check, and a value too big for int sets the error code.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
  if (error != std::errc() || end != text.data() + text.size() || limit < 1 || limit > kMaxDirectoryLimit) {
    throw ApiError(400, "moderation.member_list_limit_invalid", "The member list page size must be 1 to 500.",
                   {{"min", 1}, {"max", kMaxDirectoryLimit}});
  }
  return limit;
}

json member_directory(Services& s, const RequestContext& ctx) {
  int limit = directory_limit(ctx);
  auto cursor_text = ctx.query("cursor");
  std::optional<std::pair<std::string, std::string>> after;
  if (!cursor_text.empty()) {
    // The cursor is checked before any session opens.
    after = decode_cursor(cursor_text);
    if (!after) throw ApiError(400, "moderation.member_list_cursor_invalid", "The member list pagination cursor is invalid.");
  }
  auto session = s.db.session();
  auto view = caller_as_member(session, ctx);
  auto roles = role_ids_by_user(session, view.server.id);
  // Keyset paging: rows sort by lower-cased nickname, falling back to display name, then by id.
  // The row-value comparison starts just after the cursor's pair, and a NULL ?2 means the first
  // page.
  auto st = session.statement(std::string("SELECT ") + kMemberColumns +
                              ", lower(COALESCE(m.nickname, u.display_name)) AS sort_name "
                              "FROM server_members m JOIN users u ON u.id = m.user_id WHERE m.server_id = ?1 "
                              "AND (?2 IS NULL OR (lower(COALESCE(m.nickname, u.display_name)), u.id) > (?2, ?3)) "
                              "ORDER BY sort_name, u.id LIMIT ?4");
  st.bind(1, view.server.id);
  if (after) {
    st.bind(2, after->first).bind(3, after->second);
  } else {
    st.bind(2, std::nullopt).bind(3, std::nullopt);
  }
  // One row beyond the page is fetched to learn whether another page exists.
  st.bind(4, limit + 1);
  auto members = json::array();
  std::string last_name;
  std::string last_id;
  bool more = false;
  while (st.step()) {
    // The extra row is not returned; it only sets more.
    if (static_cast<int>(members.size()) == limit) {
      more = true;
      break;
    }
    members.push_back(member_json(st, roles, s.presence));
    last_id = st.text(0);
    // Column 0 is the user id, and column 12 is the sort_name added after kMemberColumns.
    last_name = st.text(12);
  }
  // Example: with limit 2 and three rows, two members are returned and the cursor names the second
  // one. A page that ends the list gets null.
  return {{"members", members}, {"nextCursor", more ? json(encode_cursor(last_name, last_id)) : json(nullptr)}};
}

json read_states(Services& s, const RequestContext& ctx) {
  auto session = s.db.session();
  auto view = caller_as_member(session, ctx);
  std::string joined_at;
  {
    auto st = session.statement("SELECT joined_at FROM server_members WHERE server_id = ?1 AND user_id = ?2");
    st.bind(1, view.server.id).bind(2, ctx.user_id());
    // Membership was just confirmed by caller_as_member, so a row is expected here.
    st.step();
    joined_at = st.text(0);
  }
  auto list = json::array();
  // Only text channels among visible_channels get a read state.
  for (const auto& [channel, mask] : visible_channels(session, view, load_overrides(session, view.server.id))) {
    if (channel.type != "text") continue;
    list.push_back(read_state_json(session, channel.id, ctx.user_id(), joined_at));
  }
  return list;
}

// For routes whose answer does not depend on the server beyond membership.
template <typename Answer>
http::Handler members_only(Services& s, Answer answer) {
  return [&s, answer](RequestContext& ctx) {
    {
      // The session is released once membership is confirmed. The answers built afterwards read
      // nothing from the database.
      auto session = s.db.session();
      caller_as_member(session, ctx);
    }
    return Reply(answer(ctx));
  };
}

}  // namespace

// Timestamps are the service clock written as ISO 8601 text.
std::string now_text(const Services& services) { return iso8601(services.clock()); }

std::string required_name(const RequestContext& ctx, const char* member, std::size_t max_length,
                          const char* required_code, const char* too_long_code) {
  // A missing member counts as empty. Trimming comes before the length check, so surrounding
  // spaces never count.
  auto name = trim(ctx.optional_string(member).value_or(""));
  if (name.empty()) throw ApiError(400, required_code, std::string("The ") + member + " cannot be empty.", {{"field", member}});
  if (text_length(name) > max_length) {
    throw ApiError(400, too_long_code, std::string("The ") + member + " is too long.",
                   {{"field", member}, {"maxLength", max_length}});
  }
  return name;
}

void add_server_domain_routes(http::Router& router, Services& services, ServerEvents& events) {
  {
    // The bot's commands are offered from the start, so its account has to exist first.
    auto session = services.db.session();
    ensure_bot_account(session);
  }
  // The outlets and group checks capture services by reference, so Services must outlive them.
  // Each check opens its own session.
  events.connect(
      [&services](const std::string& group, const std::string& event, const nlohmann::json& payload) {
        services.events.to_group(group, event, payload);
      },
      [&services](const std::string& user_id, const std::string& event, const nlohmann::json& payload) {
        services.events.to_user(user_id, event, payload);
      });
  services.groups.server = [&services](const std::string& user_id, const std::string& server_id) {
    return may_join_server_group(services, user_id, server_id);
  };
  services.groups.channel = [&services](const std::string& user_id, const std::string& channel_id) {
    return may_join_channel_group(services, user_id, channel_id);
  };
  // Lists every server the user belongs to, in no set order.
  services.groups.servers_of = [&services](const std::string& user_id) {
    auto session = services.db.session();
    auto st = session.statement("SELECT server_id FROM server_members WHERE user_id = ?1");
    st.bind(1, user_id);
    std::vector<std::string> ids;
    while (st.step()) ids.push_back(st.text(0));
    return ids;
  };
  add_server_routes(router, services, events);
  add_channel_routes(router, services, events);
  add_role_routes(router, services, events);
  add_invite_routes(router, services, events);
  add_message_routes(router, services);
  add_notification_routes(router, services);
}

void recheck_hub_groups(Services& services, const std::string& server_id, std::vector<std::string> user_ids) {
  // With no users named, every current member is read in a session that closes before
  // recheck_groups runs.
  if (user_ids.empty()) {
    auto session = services.db.session();
    auto st = session.statement("SELECT user_id FROM server_members WHERE server_id = ?1");
    st.bind(1, server_id);
    while (st.step()) user_ids.push_back(st.text(0));
  }
  services.events.recheck_groups(user_ids);
}

bool may_join_server_group(Services& services, const std::string& user_id, const std::string& server_id) {
  auto session = services.db.session();
  return is_member(session, server_id, user_id);
}

bool may_join_channel_group(Services& services, const std::string& user_id, const std::string& channel_id) {
  auto session = services.db.session();
  return can_view_channel(session, user_id, channel_id);
}

void add_server_routes(http::Router& router, Services& s, const ServerEvents& e) {
  router.add("GET", "/servers", [&s](RequestContext& ctx) { return Reply(list_servers(s, ctx.user_id())); });
  router.add("POST", "/servers", [&s](RequestContext& ctx) { return Reply(create_server(s, ctx)); });
  router.add("GET", "/servers/{serverId}", [&s](RequestContext& ctx) {
    auto session = s.db.session();
    return Reply(server_json(session, caller_as_member(session, ctx)));
  });
  router.add("PATCH", "/servers/{serverId}", [&s, &e](RequestContext& ctx) { return rename_server(s, e, ctx); });
  router.add("DELETE", "/servers/{serverId}", [&s, &e](RequestContext& ctx) { return delete_server(s, e, ctx); });
  router.add("DELETE", "/servers/{serverId}/membership", [&s, &e](RequestContext& ctx) { return leave_server(s, e, ctx); });
  router.add("PUT", "/servers/{serverId}/membership/mentions",
             [&s, &e](RequestContext& ctx) { return update_mention_preference(s, e, ctx); });
  // Returns the full member list, unpaged, alongside the paged directory below.
  router.add("GET", "/servers/{serverId}/members", [&s](RequestContext& ctx) {
    auto session = s.db.session();
    auto view = caller_as_member(session, ctx);
    return Reply(members_json(session, view.server.id, s.presence));
  });
  router.add("GET", "/servers/{serverId}/members/directory", [&s](RequestContext& ctx) { return Reply(member_directory(s, ctx)); });
  router.add("GET", "/servers/{serverId}/read-states", [&s](RequestContext& ctx) { return Reply(read_states(s, ctx)); });
  // Commands are listed in the request's language.
  router.add("GET", "/servers/{serverId}/commands", members_only(s, [](const RequestContext& ctx) { return builtin_bot_commands(request_language(ctx.request())); }));
  // Custom emojis arrive with their own feature; a server has none yet.
  router.add("GET", "/servers/{serverId}/emojis", members_only(s, [](const RequestContext&) { return json::array(); }));
}

}  // namespace quorvel::domain
