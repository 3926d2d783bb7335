/*
 * Turns permission sets into bit masks over the catalogue index and back, and computes a member's
 * effective permissions. Names from requests are parsed strictly and throw ApiError, while stored
 * lists skip what they do not know. channel_permissions starts from server_permissions, runs
 * apply_level over the category's rules and then the channel's, and takes only the channel-scoped
 * bits and Administrator from that result.
 */
#include "domain/roles/permissions.hpp"

#include <algorithm>

#include "http/api_error.hpp"
#include "http/json_input.hpp"

namespace quorvel::domain {

namespace {

// Compiles only while Stream holds the last catalogue index, so the enum and kPermissionNames
// cannot drift apart in length unnoticed.
static_assert(static_cast<std::size_t>(Permission::Stream) + 1 == kPermissionNames.size());

// Each of the three passes clears its deny bits before setting its allow bits, so within one step
// an allow beats a deny.
PermissionMask apply_level(const PermissionSubject& subject, std::span<const OverrideRule> rules, PermissionMask mask) {
  for (const auto& rule : rules) {
    if (rule.target != OverrideTarget::everyone) continue;
    mask = (mask & ~rule.deny) | rule.allow;
  }
  PermissionMask role_deny = 0;
  PermissionMask role_allow = 0;
  for (const auto& rule : rules) {
    if (rule.target != OverrideTarget::role) continue;
    if (std::find(subject.role_ids.begin(), subject.role_ids.end(), rule.target_id) == subject.role_ids.end()) continue;
    role_deny |= rule.deny;
    role_allow |= rule.allow;
  }
  // Role rules are merged before they apply. If one held role's rule denies SendMessages and
  // another's allows it, the bit ends up on. Rules for roles the member does not hold were skipped
  // above.
  mask = (mask & ~role_deny) | role_allow;
  for (const auto& rule : rules) {
    if (rule.target != OverrideTarget::member || rule.target_id != subject.user_id) continue;
    mask = (mask & ~rule.deny) | rule.allow;
  }
  return mask;
}

}  // namespace

std::optional<PermissionMask> permission_by_name(std::string_view name) {
  for (std::size_t i = 0; i < kPermissionNames.size(); ++i) {
    // Bit i stands for the name at catalogue index i, so the name at index 3 yields 8.
    if (kPermissionNames[i] == name) return PermissionMask{1} << i;
  }
  return std::nullopt;
}

nlohmann::json permission_names(PermissionMask mask) {
  auto list = nlohmann::json::array();
  for (std::size_t i = 0; i < kPermissionNames.size(); ++i) {
    if (mask & (PermissionMask{1} << i)) list.push_back(std::string(kPermissionNames[i]));
  }
  return list;
}

PermissionMask parse_permission_names(const nlohmann::json& list, const char* field) {
  if (!list.is_array()) {
    throw http::ApiError(400, "request.field_invalid", std::string("The member '") + field + "' must be an array.",
                         {{"field", field}, {"expected", "an array"}});
  }
  PermissionMask mask = 0;
  for (const auto& entry : list) {
    // A non-string entry fails with the same error as an unknown name.
    auto found = entry.is_string() ? permission_by_name(entry.get<std::string>()) : std::nullopt;
    if (!found) {
      throw http::ApiError(400, "permissions.name_invalid", "A permission name is not known.",
                           {{"field", field}, {"value", http::cut_for_error(entry)}});
    }
    mask |= *found;
  }
  return mask;
}

PermissionMask read_stored_permissions(const std::string& json_text) {
  // Parsing runs with exceptions off. Text that is not valid JSON gives a discarded value, which
  // is not an array, so the row reads as no permissions.
  auto list = nlohmann::json::parse(json_text, nullptr, false);
  PermissionMask mask = 0;
  if (!list.is_array()) return mask;
  for (const auto& entry : list) {
    if (!entry.is_string()) continue;
    if (auto found = permission_by_name(entry.get<std::string>())) mask |= *found;
  }
  return mask;
}

std::string store_permissions(PermissionMask mask) { return permission_names(mask).dump(); }

std::optional<OverrideTarget> override_target_by_name(std::string_view name) {
  if (name == "Everyone") return OverrideTarget::everyone;
  if (name == "Role") return OverrideTarget::role;
  if (name == "Member") return OverrideTarget::member;
  return std::nullopt;
}

std::string_view override_target_name(OverrideTarget target) {
  switch (target) {
    case OverrideTarget::everyone:
      return "Everyone";
    case OverrideTarget::role:
      return "Role";
    case OverrideTarget::member:
      return "Member";
  }
  return "Everyone";
}

PermissionMask server_permissions(const PermissionSubject& subject) {
  if (subject.is_owner) return kAllPermissions;
  PermissionMask base = subject.default_role | subject.held_roles;
  if (holds(base, Permission::Administrator)) return kAllPermissions;
  return base;
}

PermissionMask channel_permissions(const PermissionSubject& subject, std::span<const OverrideRule> category_rules,
                                   std::span<const OverrideRule> channel_rules) {
  PermissionMask base = server_permissions(subject);
  if (base == kAllPermissions) return base;
  constexpr PermissionMask kRuled = kChannelScopedPermissions | bit(Permission::Administrator);
  PermissionMask ruled = apply_level(subject, channel_rules, apply_level(subject, category_rules, base));
  // Bits outside kRuled always come from the server-wide set. Example: if the server grants
  // ManageRoles and SendMessages and a channel rule denies both, only SendMessages is cleared.
  PermissionMask mask = (base & ~kRuled) | (ruled & kRuled);
  // An Administrator allow from a rule fills only the channel-scoped bits. The server-wide bits
  // stay as server_permissions gave them.
  if (holds(mask, Permission::Administrator)) mask |= kChannelScopedPermissions;
  return mask;
}

}  // namespace quorvel::domain
