/*
 * Reads servers, roles, channels, categories, permission overrides and members from the store and
 * turns them into permission decisions and JSON bodies. The main path is load_member_view: it
 * confirms the server exists and the user belongs to it, loads the roles most senior first, and
 * builds a PermissionSubject from the default role plus the user's other roles. From that subject
 * it derives the highest role position and the server-wide mask. Channel permissions combine the
 * same subject with the overrides of the channel's category and of the channel itself, and
 * visible_channels and can_view_channel filter on ViewChannel. Every query reads its columns by
 * index, so each SELECT list and the helper that reads it must change together.
 */
#include "domain/servers/servers.hpp"

#include <algorithm>

#include "domain/common/json_values.hpp"
#include "http/api_error.hpp"

namespace quorvel::domain {

namespace {


// Indices follow the SELECT in load_roles, whose is_system_default column lands in is_default. Any
// non-zero flag reads as true, and permissions are stored as text and decoded.
RoleRow read_role(store::Statement& st) {
  RoleRow r;
  r.id = st.text(0);
  r.name = st.text(1);
  r.color_hex = st.optional_text(2);
  r.permissions = read_stored_permissions(st.text(3));
  r.position = st.integer(4);
  r.is_default = st.integer(5) != 0;
  r.display_separately = st.integer(6) != 0;
  r.mentionable = st.integer(7) != 0;
  return r;
}

// Indices 0 to 6 follow kChannelColumns; reorder one and the other must follow.
ChannelRow read_channel(store::Statement& st) {
  ChannelRow c;
  c.id = st.text(0);
  c.server_id = st.text(1);
  c.category_id = st.optional_text(2);
  c.name = st.text(3);
  c.topic = st.optional_text(4);
  c.type = st.text(5);
  c.position = st.integer(6);
  return c;
}

// Indices 0 to 3 follow kCategoryColumns.
CategoryRow read_category(store::Statement& st) {
  CategoryRow c;
  c.id = st.text(0);
  c.server_id = st.text(1);
  c.name = st.text(2);
  c.position = st.integer(3);
  return c;
}

constexpr const char* kChannelColumns = "id, server_id, category_id, name, topic, type, position";
constexpr const char* kCategoryColumns = "id, server_id, name, position";

}  // namespace

// member_json reads these by index 0 to 11, so a column added or moved here must be matched there.
const char* const kMemberColumns =
    "u.id, u.username, u.display_name, m.nickname, u.avatar_url, u.status, m.is_muted, m.is_text_muted, "
    "m.timed_out_until, m.mentions_enabled, u.is_bot, m.joined_at";

void forbid() { throw http::ApiError(403, "messages.operation_forbidden", "You do not have permission for this action."); }

void server_not_found() { throw http::ApiError(404, "moderation.server_not_found", "Server not found."); }

void MemberView::require(Permission p) const {
  if (!can(p)) forbid();
}

// Linear search of the loaded roles; the pointer is into view.roles and is nullptr for an id not
// in this server.
const RoleRow* MemberView::role(const std::string& id) const {
  for (const auto& r : roles) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

// A server with no role flagged default throws std::runtime_error naming the server, not an
// http::ApiError.
const RoleRow& MemberView::default_role() const {
  for (const auto& r : roles) {
    if (r.is_default) return r;
  }
  throw std::runtime_error("server " + server.id + " has no default role");
}

std::optional<ServerRow> find_server(store::Session& session, const std::string& server_id) {
  // Column order matches ServerRow's field order, which the aggregate initialisation below relies
  // on.
  auto st = session.statement("SELECT id, name, owner_id, icon_url, background_url, created_at FROM servers WHERE id = ?1");
  st.bind(1, server_id);
  if (!st.step()) return std::nullopt;
  return ServerRow{st.text(0), st.text(1), st.text(2), st.optional_text(3), st.optional_text(4), st.text(5)};
}

bool is_member(store::Session& session, const std::string& server_id, const std::string& user_id) {
  auto st = session.statement("SELECT 1 FROM server_members WHERE server_id = ?1 AND user_id = ?2");
  st.bind(1, server_id).bind(2, user_id);
  // Membership means at least one row exists; the selected value is never read.
  return st.step();
}

std::int64_t member_count(store::Session& session, const std::string& server_id) {
  auto st = session.statement("SELECT COUNT(*) FROM server_members WHERE server_id = ?1");
  st.bind(1, server_id);
  // COUNT(*) always yields one row, so the step result is ignored and an unknown server counts 0.
  st.step();
  return st.integer(0);
}

std::vector<RoleRow> load_roles(store::Session& session, const std::string& server_id) {
  // Ties on position fall back to a case-insensitive name and then the id, so the
  // most-senior-first order stays stable between calls.
  auto st = session.statement(
      "SELECT id, name, color_hex, permissions, position, is_system_default, display_separately, mentionable "
      "FROM roles WHERE server_id = ?1 ORDER BY position DESC, name COLLATE NOCASE, id");
  st.bind(1, server_id);
  std::vector<RoleRow> roles;
  while (st.step()) roles.push_back(read_role(st));
  return roles;
}

std::vector<std::string> held_role_ids(store::Session& session, const std::string& server_id, const std::string& user_id) {
  // The default role is filtered out, so role_ids never holds its id even when a member_roles row
  // points at it.
  auto st = session.statement(
      "SELECT mr.role_id FROM member_roles mr JOIN roles r ON r.id = mr.role_id "
      "WHERE mr.server_id = ?1 AND mr.user_id = ?2 AND r.is_system_default = 0 ORDER BY r.position DESC");
  st.bind(1, server_id).bind(2, user_id);
  std::vector<std::string> ids;
  while (st.step()) ids.push_back(st.text(0));
  return ids;
}

// Takes the largest position among held non-default roles, starting from 0. Holding positions 3
// and 7 gives 7; holding none gives 0, as does holding only roles at position 0 or below.
std::int64_t highest_position(const std::vector<RoleRow>& roles, const std::vector<std::string>& role_ids) {
  std::int64_t highest = 0;
  for (const auto& r : roles) {
    if (r.is_default) continue;
    if (std::find(role_ids.begin(), role_ids.end(), r.id) != role_ids.end()) highest = std::max(highest, r.position);
  }
  return highest;
}

// The default role's mask goes into default_role, and the masks of held roles are OR-ed together:
// held masks 0b0101 and 0b0011 give held_roles 0b0111. Held ids missing from roles add nothing.
PermissionSubject subject_for(store::Session& session, const ServerRow& server, const std::vector<RoleRow>& roles,
                              const std::string& user_id) {
  PermissionSubject subject;
  subject.user_id = user_id;
  subject.is_owner = server.owner_id == user_id;
  subject.role_ids = held_role_ids(session, server.id, user_id);
  for (const auto& r : roles) {
    if (r.is_default) {
      subject.default_role = r.permissions;
    } else if (std::find(subject.role_ids.begin(), subject.role_ids.end(), r.id) != subject.role_ids.end()) {
      subject.held_roles |= r.permissions;
    }
  }
  return subject;
}

MemberView load_member_view(store::Session& session, const std::string& server_id, const std::string& user_id) {
  auto server = find_server(session, server_id);
  // server_not_found never returns, so the dereference of server below is reached only when the
  // row exists. A missing server and a non-member get the same 404.
  if (!server || !is_member(session, server_id, user_id)) server_not_found();
  MemberView view;
  view.server = std::move(*server);
  view.roles = load_roles(session, server_id);
  // The order matters: the subject needs the roles, highest_position needs subject.role_ids, and
  // the server-wide mask is computed from the finished subject.
  view.subject = subject_for(session, view.server, view.roles, user_id);
  view.highest_position = highest_position(view.roles, view.subject.role_ids);
  view.permissions = server_permissions(view.subject);
  return view;
}

std::vector<CategoryRow> load_categories(store::Session& session, const std::string& server_id) {
  // Categories come in layout order, with id breaking ties on position.
  auto st = session.statement(std::string("SELECT ") + kCategoryColumns +
                              " FROM channel_categories WHERE server_id = ?1 ORDER BY position, id");
  st.bind(1, server_id);
  std::vector<CategoryRow> list;
  while (st.step()) list.push_back(read_category(st));
  return list;
}

std::vector<ChannelRow> load_channels(store::Session& session, const std::string& server_id) {
  // IS NOT NULL sorts false first, so channels with no category come before all others.
  // Categorised channels are grouped by category id, then ordered by position and id.
  auto st = session.statement(std::string("SELECT ") + kChannelColumns +
                              " FROM channels WHERE server_id = ?1 ORDER BY category_id IS NOT NULL, category_id, position, id");
  st.bind(1, server_id);
  std::vector<ChannelRow> list;
  while (st.step()) list.push_back(read_channel(st));
  return list;
}

// Scoped to the server, so a channel id from another server gives nullopt.
std::optional<ChannelRow> find_channel(store::Session& session, const std::string& server_id, const std::string& channel_id) {
  auto st = session.statement(std::string("SELECT ") + kChannelColumns + " FROM channels WHERE server_id = ?1 AND id = ?2");
  st.bind(1, server_id).bind(2, channel_id);
  if (!st.step()) return std::nullopt;
  return read_channel(st);
}

std::optional<CategoryRow> find_category(store::Session& session, const std::string& server_id,
                                         const std::string& category_id) {
  auto st = session.statement(std::string("SELECT ") + kCategoryColumns +
                              " FROM channel_categories WHERE server_id = ?1 AND id = ?2");
  st.bind(1, server_id).bind(2, category_id);
  if (!st.step()) return std::nullopt;
  return read_category(st);
}

// Rules keep their seq order within each scope. An unrecognised target_type becomes everyone, and
// a missing role or user id becomes an empty string.
OverrideSet load_overrides(store::Session& session, const std::string& server_id) {
  auto st = session.statement(
      "SELECT scope_kind, scope_id, target_type, target_role_id, target_user_id, allow_permissions, deny_permissions "
      "FROM permission_overrides WHERE server_id = ?1 ORDER BY seq");
  st.bind(1, server_id);
  OverrideSet set;
  while (st.step()) {
    OverrideRule rule;
    rule.target = override_target_by_name(st.text(2)).value_or(OverrideTarget::everyone);
    if (rule.target == OverrideTarget::role) rule.target_id = st.optional_text(3).value_or("");
    if (rule.target == OverrideTarget::member) rule.target_id = st.optional_text(4).value_or("");
    rule.allow = read_stored_permissions(st.text(5));
    rule.deny = read_stored_permissions(st.text(6));
    // Any scope_kind other than exactly "category" is filed under channels.
    auto& scope = st.text(0) == "category" ? set.categories : set.channels;
    scope[st.text(1)].push_back(std::move(rule));
  }
  return set;
}

PermissionMask channel_permissions_for(const PermissionSubject& subject, const OverrideSet& overrides,
                                       const ChannelRow& channel) {
  // A function-level static, so the empty list can be bound by pointer or reference when the
  // channel has no category or no rules of its own.
  static const std::vector<OverrideRule> none;
  const std::vector<OverrideRule>* category = &none;
  if (channel.category_id) {
    auto it = overrides.categories.find(*channel.category_id);
    if (it != overrides.categories.end()) category = &it->second;
  }
  auto own = overrides.channels.find(channel.id);
  return channel_permissions(subject, *category, own == overrides.channels.end() ? none : own->second);
}

std::vector<std::pair<ChannelRow, PermissionMask>> visible_channels(store::Session& session, const MemberView& view,
                                                                     const OverrideSet& overrides) {
  std::vector<std::pair<ChannelRow, PermissionMask>> list;
  // Each channel's mask is computed on its own and kept beside the channel, so callers need not
  // compute it again.
  for (auto& channel : load_channels(session, view.server.id)) {
    auto mask = channel_permissions_for(view.subject, overrides, channel);
    if (holds(mask, Permission::ViewChannel)) list.emplace_back(std::move(channel), mask);
  }
  return list;
}

// Every failure returns false rather than throwing: an unknown channel, a missing server or a
// non-member. The whole permission state is rebuilt on each call.
bool can_view_channel(store::Session& session, const std::string& user_id, const std::string& channel_id) {
  auto st = session.statement("SELECT server_id FROM channels WHERE id = ?1");
  st.bind(1, channel_id);
  if (!st.step()) return false;
  auto server_id = st.text(0);
  auto server = find_server(session, server_id);
  if (!server || !is_member(session, server_id, user_id)) return false;
  auto roles = load_roles(session, server_id);
  auto subject = subject_for(session, *server, roles, user_id);
  // A second lookup, scoped to the server found above, loads the full channel row.
  auto channel = find_channel(session, server_id, channel_id);
  return channel && holds(channel_permissions_for(subject, load_overrides(session, server_id), *channel),
                          Permission::ViewChannel);
}

// Runs a COUNT query on each call. currentUserPermissions is the server-wide mask, not a
// channel's.
nlohmann::json server_json(store::Session& session, const MemberView& view) {
  const auto& s = view.server;
  return {
      {"id", s.id},
      {"name", s.name},
      {"ownerId", s.owner_id},
      {"iconUrl", text_or_null(s.icon_url)},
      {"backgroundUrl", text_or_null(s.background_url)},
      {"memberCount", member_count(session, s.id)},
      {"createdAt", s.created_at},
      {"currentUserPermissions", permission_names(view.permissions)},
  };
}

nlohmann::json role_json(const RoleRow& r) {
  return {
      {"id", r.id},
      {"name", r.name},
      {"colorHex", text_or_null(r.color_hex)},
      {"permissions", permission_names(r.permissions)},
      {"position", r.position},
      {"isSystemDefault", r.is_default},
      {"displaySeparately", r.display_separately},
      {"mentionable", r.mentionable},
  };
}

nlohmann::json category_json(const CategoryRow& c) {
  return {{"id", c.id}, {"serverId", c.server_id}, {"name", c.name}, {"position", c.position}};
}

nlohmann::json channel_json(const ChannelRow& c, PermissionMask permissions) {
  return {
      {"id", c.id},
      {"serverId", c.server_id},
      {"categoryId", text_or_null(c.category_id)},
      {"name", c.name},
      {"topic", text_or_null(c.topic)},
      {"type", c.type},
      {"position", c.position},
      {"effectivePermissions", permission_names(permissions)},
  };
}

// Users holding only the default role are absent from the map. Each user's ids are in descending
// role position.
std::map<std::string, std::vector<std::string>> role_ids_by_user(store::Session& session, const std::string& server_id) {
  auto st = session.statement(
      "SELECT mr.user_id, mr.role_id FROM member_roles mr JOIN roles r ON r.id = mr.role_id "
      "WHERE mr.server_id = ?1 AND r.is_system_default = 0 ORDER BY r.position DESC");
  st.bind(1, server_id);
  std::map<std::string, std::vector<std::string>> by_user;
  while (st.step()) by_user[st.text(0)].push_back(st.text(1));
  return by_user;
}

// Users missing from roles_by_user get an empty array rather than null. The stored status in
// column 5 is passed through presence.shown_status before output.
nlohmann::json member_json(store::Statement& st, const std::map<std::string, std::vector<std::string>>& roles_by_user,
                           const hub::Presence& presence) {
  auto user_id = st.text(0);
  auto roles = roles_by_user.find(user_id);
  return {
      {"userId", user_id},
      {"username", st.text(1)},
      {"displayName", st.text(2)},
      {"nickname", text_or_null(st.optional_text(3))},
      {"avatarUrl", text_or_null(st.optional_text(4))},
      {"status", presence.shown_status(user_id, st.text(5))},
      {"roleIds", roles == roles_by_user.end() ? nlohmann::json::array() : nlohmann::json(roles->second)},
      {"isMuted", st.integer(6) != 0},
      {"isTextMuted", st.integer(7) != 0},
      {"timedOutUntil", text_or_null(st.optional_text(8))},
      {"mentionsEnabled", st.integer(9) != 0},
      {"isBot", st.integer(10) != 0},
      {"joinedAt", st.text(11)},
  };
}

// The role map is built once for all members before the member query runs. m.rowid breaks ties
// between members who joined at the same time.
nlohmann::json members_json(store::Session& session, const std::string& server_id, const hub::Presence& presence) {
  auto roles = role_ids_by_user(session, server_id);
  auto st = session.statement(std::string("SELECT ") + kMemberColumns +
                              " FROM server_members m JOIN users u ON u.id = m.user_id WHERE m.server_id = ?1 "
                              "ORDER BY m.joined_at, m.rowid");
  st.bind(1, server_id);
  auto list = nlohmann::json::array();
  while (st.step()) list.push_back(member_json(st, roles, presence));
  return list;
}

// Only the membership row is written. The default role's permissions still apply, because
// subject_for takes them from the server's roles, not from member_roles.
void add_member(store::Session& session, const std::string& server_id, const std::string& user_id,
                const std::string& joined_at) {
  session.statement("INSERT INTO server_members (server_id, user_id, joined_at) VALUES (?1, ?2, ?3)")
      .bind(1, server_id)
      .bind(2, user_id)
      .bind(3, joined_at)
      .run();
}

}  // namespace quorvel::domain
