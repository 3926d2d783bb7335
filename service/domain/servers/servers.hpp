#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "domain/roles/permissions.hpp"
#include "hub/presence.hpp"
#include "store/database.hpp"

namespace quorvel::domain {

// Stored records of the server domain, read straight from their tables.

struct ServerRow {
  std::string id;
  std::string name;
  std::string owner_id;
  std::optional<std::string> icon_url;
  std::optional<std::string> background_url;
  std::string created_at;
};

struct RoleRow {
  std::string id;
  std::string name;
  std::optional<std::string> color_hex;
  PermissionMask permissions = 0;
  std::int64_t position = 0;
  bool is_default = false;
  bool display_separately = false;
  bool mentionable = false;
};

struct CategoryRow {
  std::string id;
  std::string server_id;
  std::string name;
  std::int64_t position = 0;
};

struct ChannelRow {
  std::string id;
  std::string server_id;
  std::optional<std::string> category_id;
  std::string name;
  std::optional<std::string> topic;
  std::string type;
  std::int64_t position = 0;
};

// The allow/deny rules of one server, by the category or channel they belong to.
struct OverrideSet {
  std::map<std::string, std::vector<OverrideRule>> categories;
  std::map<std::string, std::vector<OverrideRule>> channels;
};

// The signed-in user as a member of one server: what every permission and hierarchy decision of
// a request needs, loaded once.
struct MemberView {
  ServerRow server;
  std::vector<RoleRow> roles;  // every role of the server, most senior first
  PermissionSubject subject;
  // Position of the member's most senior non-default role; 0 without one.
  std::int64_t highest_position = 0;
  PermissionMask permissions = 0;  // server-wide

  bool is_owner() const { return subject.is_owner; }
  bool can(Permission p) const { return holds(permissions, p); }
  // Throws 403 `messages.operation_forbidden` unless the member holds the permission.
  void require(Permission p) const;
  const RoleRow* role(const std::string& id) const;
  const RoleRow& default_role() const;
};

[[noreturn]] void forbid();
[[noreturn]] void server_not_found();

std::optional<ServerRow> find_server(store::Session& session, const std::string& server_id);
bool is_member(store::Session& session, const std::string& server_id, const std::string& user_id);
std::int64_t member_count(store::Session& session, const std::string& server_id);

// Throws 404 `moderation.server_not_found` when the server does not exist or the user is not a
// member: outsiders cannot tell the two apart.
MemberView load_member_view(store::Session& session, const std::string& server_id, const std::string& user_id);

// The subject for any member (not only the caller), given the server's roles.
PermissionSubject subject_for(store::Session& session, const ServerRow& server, const std::vector<RoleRow>& roles,
                              const std::string& user_id);
std::int64_t highest_position(const std::vector<RoleRow>& roles, const std::vector<std::string>& role_ids);

std::vector<RoleRow> load_roles(store::Session& session, const std::string& server_id);
std::vector<std::string> held_role_ids(store::Session& session, const std::string& server_id, const std::string& user_id);
std::vector<CategoryRow> load_categories(store::Session& session, const std::string& server_id);
std::vector<ChannelRow> load_channels(store::Session& session, const std::string& server_id);
std::optional<ChannelRow> find_channel(store::Session& session, const std::string& server_id, const std::string& channel_id);
std::optional<CategoryRow> find_category(store::Session& session, const std::string& server_id,
                                         const std::string& category_id);
OverrideSet load_overrides(store::Session& session, const std::string& server_id);

PermissionMask channel_permissions_for(const PermissionSubject& subject, const OverrideSet& overrides,
                                       const ChannelRow& channel);

// Channels the member may see (ViewChannel after overrides), each with its permissions, in layout
// order within each scope.
std::vector<std::pair<ChannelRow, PermissionMask>> visible_channels(store::Session& session, const MemberView& view,
                                                                     const OverrideSet& overrides);

// Whether a user may see a channel: a member holding ViewChannel there.
bool can_view_channel(store::Session& session, const std::string& user_id, const std::string& channel_id);

nlohmann::json server_json(store::Session& session, const MemberView& view);
nlohmann::json role_json(const RoleRow& role);
nlohmann::json category_json(const CategoryRow& category);
nlohmann::json channel_json(const ChannelRow& channel, PermissionMask permissions);
// Every member of the server in joining order. A member's `status` is what others see: the
// stored preference while the member is connected, `offline` otherwise.
nlohmann::json members_json(store::Session& session, const std::string& server_id, const hub::Presence& presence);
nlohmann::json member_json(store::Statement& row, const std::map<std::string, std::vector<std::string>>& roles_by_user,
                           const hub::Presence& presence);

// The SELECT list `member_json` reads, over `server_members m JOIN users u`.
extern const char* const kMemberColumns;
std::map<std::string, std::vector<std::string>> role_ids_by_user(store::Session& session, const std::string& server_id);

// Adds a user to a server (no roles beyond the default one).
void add_member(store::Session& session, const std::string& server_id, const std::string& user_id,
                const std::string& joined_at);

}  // namespace quorvel::domain
