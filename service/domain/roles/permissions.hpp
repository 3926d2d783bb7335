#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "contract/permissions.hpp"

namespace quorvel::domain {

// Permissions travel as names; inside the service a set of them is a mask over the catalogue
// index, so combining roles and overrides is plain bit arithmetic.
using PermissionMask = std::uint32_t;

// The catalogue and its order come from the contract shared with the interface
// (contract/permissions.json); an enumerator's value is the name's position.
using contract::kPermissionNames;
using contract::Permission;
static_assert(kPermissionNames.size() <= 32, "a permission set is a 32-bit mask");

constexpr PermissionMask bit(Permission p) { return PermissionMask{1} << static_cast<unsigned>(p); }
constexpr PermissionMask kAllPermissions = (PermissionMask{1} << kPermissionNames.size()) - 1;
constexpr bool holds(PermissionMask mask, Permission p) { return (mask & bit(p)) != 0; }

// What the default role of a new server grants: everyday channel use and invites.
constexpr PermissionMask kDefaultRolePermissions =
    bit(Permission::CreateInvites) | bit(Permission::AddReactions) | bit(Permission::UseExternalEmoji) |
    bit(Permission::ViewChannel) | bit(Permission::SendMessages) | bit(Permission::ReadMessageHistory) |
    bit(Permission::Connect) | bit(Permission::Speak) | bit(Permission::Stream);

// What a category or channel can decide for itself: everything done inside one channel. Rules
// may also allow Administrator, which inside that channel stands for all of these. The rest
// (managing the server, its roles, channels and members) is decided server-wide only, so rules
// naming it change nothing and a channel lists it exactly when the server grants it.
constexpr PermissionMask kChannelScopedPermissions =
    bit(Permission::ViewChannel) | bit(Permission::SendMessages) | bit(Permission::ReadMessageHistory) |
    bit(Permission::ManageMessages) | bit(Permission::AddReactions) | bit(Permission::ManageReactions) |
    bit(Permission::UseExternalEmoji) | bit(Permission::Connect) | bit(Permission::Speak) | bit(Permission::Stream);

std::optional<PermissionMask> permission_by_name(std::string_view name);

// Names in catalogue order.
nlohmann::json permission_names(PermissionMask mask);

// A list of names from a request; throws ApiError 400 `permissions.name_invalid` for anything
// that is not a catalogue name. Repeated names are harmless.
PermissionMask parse_permission_names(const nlohmann::json& list, const char* field);

// A stored list (JSON text written by the service itself); unknown names are skipped so an
// older catalogue never makes a row unreadable.
PermissionMask read_stored_permissions(const std::string& json_text);
std::string store_permissions(PermissionMask mask);

enum class OverrideTarget { everyone, role, member };

std::optional<OverrideTarget> override_target_by_name(std::string_view name);
std::string_view override_target_name(OverrideTarget target);

// One allow/deny rule of a category or channel.
struct OverrideRule {
  OverrideTarget target = OverrideTarget::everyone;
  std::string target_id;  // role id or user id; empty for everyone
  PermissionMask allow = 0;
  PermissionMask deny = 0;
};

// Who is asking, inside one server.
struct PermissionSubject {
  std::string user_id;
  bool is_owner = false;
  PermissionMask default_role = 0;
  // The non-default roles the member holds.
  std::vector<std::string> role_ids;
  PermissionMask held_roles = 0;  // union of those roles' permissions
};

// Server-wide permissions: the owner holds everything; otherwise the default role's permissions
// plus every held role's, and Administrator among them stands for everything.
PermissionMask server_permissions(const PermissionSubject& subject);

// Permissions inside one channel. Starting from the server-wide set (owner and Administrator
// already hold everything and skip overrides), the category's rules apply first, then the
// channel's, so the channel has the last word. Within each level the order is: the Everyone
// rule (deny, then allow), then the rules of every role the member holds united (all their
// denies, then all their allows, so an allow from one role beats a deny from another), then the
// member's own rule (deny, then allow). A later step overrides an earlier one. Rules touch only
// the channel-scoped permissions and Administrator; when Administrator results, the channel
// holds every channel-scoped permission, so the list a channel shows is what it enforces.
PermissionMask channel_permissions(const PermissionSubject& subject, std::span<const OverrideRule> category_rules,
                                   std::span<const OverrideRule> channel_rules);

}  // namespace quorvel::domain
