// The effective-permission computation on its own: server-wide sets and the category-then-channel
// override order, as a table of members and rules.
#include <gtest/gtest.h>

#include <vector>

#include "domain/roles/permissions.hpp"
#include "http/api_error.hpp"

namespace quorvel::domain {
namespace {

using P = Permission;

// Single-permission masks used to build the expected sets.
constexpr PermissionMask kView = bit(P::ViewChannel);
constexpr PermissionMask kSend = bit(P::SendMessages);

// Override helpers: a rule targets Everyone (with an empty id), a role id or a member id, and
// carries allow and deny masks.
OverrideRule everyone(PermissionMask allow, PermissionMask deny) { return {OverrideTarget::everyone, "", allow, deny}; }
OverrideRule role(const char* id, PermissionMask allow, PermissionMask deny) { return {OverrideTarget::role, id, allow, deny}; }
OverrideRule member(const char* id, PermissionMask allow, PermissionMask deny) {
  return {OverrideTarget::member, id, allow, deny};
}

// Builds a subject with the user id me, so member rules for me apply to it. role_ids decide which
// role rules match, while held is the server-wide mask those roles give. The two are set
// independently, so a case can hold role r without any server-wide bits.
PermissionSubject subject(std::vector<std::string> roles, PermissionMask held, PermissionMask base = kView | kSend) {
  PermissionSubject s;
  s.user_id = "me";
  s.default_role = base;
  s.role_ids = std::move(roles);
  s.held_roles = held;
  return s;
}

// Owners, and an Administrator bit on held roles or on the default role, give kAllPermissions.
// Otherwise held roles add their bits to the default role.
TEST(Permissions, ServerWideSetFromRoles) {
  struct Case {
    const char* label;
    PermissionSubject who;
    PermissionMask expected;
  };
  auto owner = subject({}, 0, 0);
  owner.is_owner = true;
  const Case cases[] = {
      {"owner holds everything without any role", owner, kAllPermissions},
      {"default role alone", subject({}, 0), kView | kSend},
      {"held roles add to the default role", subject({"mod"}, bit(P::KickMembers)), kView | kSend | bit(P::KickMembers)},
      {"administrator stands for everything", subject({"admin"}, bit(P::Administrator)), kAllPermissions},
      {"administrator on the default role too", subject({}, 0, bit(P::Administrator)), kAllPermissions},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(server_permissions(c.who), c.expected);
  }
}

// The table implies this order: owners and Administrator holders skip every rule. Otherwise the
// category's rules apply first and then the channel's. Within each level, Everyone rules come
// first, then role rules (where any allow outweighs any deny), then the member's own rule.
TEST(Permissions, ChannelOverridesApplyCategoryThenChannel) {
  struct Case {
    const char* label;
    PermissionSubject who;
    std::vector<OverrideRule> category;
    std::vector<OverrideRule> channel;
    PermissionMask expected;
  };
  auto owner = subject({}, 0);
  owner.is_owner = true;
  // The later cases show that rules reach only channel-scoped permissions. An Administrator allow
  // yields kChannelScopedPermissions plus Administrator, and a rule can neither grant nor remove
  // KickMembers or EditChannels.
  const Case cases[] = {
      {"no rules: the server-wide set", subject({}, 0), {}, {}, kView | kSend},
      {"owner ignores every deny", owner, {}, {everyone(0, kView), member("me", 0, kAllPermissions)}, kAllPermissions},
      {"administrator ignores every deny", subject({"admin"}, bit(P::Administrator)), {}, {everyone(0, kAllPermissions)},
       kAllPermissions},
      {"role allow grants what the base lacks", subject({"r"}, 0, kView), {}, {role("r", kSend, 0)}, kView | kSend},
      {"a role the member lacks changes nothing", subject({}, 0, kView), {}, {role("r", kSend, 0)}, kView},
      {"channel deny beats a role's server-wide allow", subject({"r"}, bit(P::ManageMessages)), {},
       {everyone(0, bit(P::ManageMessages))}, kView | kSend},
      {"Everyone deny hides the channel", subject({}, 0), {}, {everyone(0, kView)}, kSend},
      {"role allow beats Everyone deny", subject({"r"}, 0), {}, {everyone(0, kView), role("r", kView, 0)}, kView | kSend},
      {"member override beats a role allow", subject({"r"}, 0), {}, {role("r", kSend, 0), member("me", 0, kSend)}, kView},
      {"member allow beats Everyone and role denies", subject({"r"}, 0), {},
       {everyone(0, kView), role("r", 0, kView), member("me", kView, 0)}, kView | kSend},
      {"an allow from one role beats a deny from another", subject({"a", "b"}, 0), {},
       {role("a", 0, kSend), role("b", kSend, 0)}, kView | kSend},
      {"another member's rule does not apply", subject({}, 0), {}, {member("someone", 0, kView)}, kView | kSend},
      {"category rule is inherited by its channel", subject({}, 0), {everyone(0, kSend)}, {}, kView},
      {"channel rule has the last word over the category", subject({}, 0), {everyone(0, kSend)}, {everyone(kSend, 0)},
       kView | kSend},
      {"category member allow, channel Everyone deny: channel wins", subject({}, 0), {member("me", bit(P::Speak), 0)},
       {everyone(0, bit(P::Speak))}, kView | kSend},
      {"a channel rule allowing Administrator grants every channel-scoped permission", subject({}, 0), {},
       {everyone(bit(P::Administrator), 0)}, kChannelScopedPermissions | bit(P::Administrator)},
      {"Administrator from the category outweighs the channel's denies", subject({"r"}, 0), {role("r", bit(P::Administrator), 0)},
       {everyone(0, kView | kSend)}, kChannelScopedPermissions | bit(P::Administrator)},
      {"rules grant nothing decided server-wide", subject({}, 0), {}, {everyone(bit(P::KickMembers) | bit(P::EditChannels), 0)},
       kView | kSend},
      {"nor take it away", subject({"mod"}, bit(P::KickMembers)), {}, {everyone(0, bit(P::KickMembers))},
       kView | kSend | bit(P::KickMembers)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // On failure, the computed mask is printed as permission names.
    EXPECT_EQ(channel_permissions(c.who, c.category, c.channel), c.expected)
        << permission_names(channel_permissions(c.who, c.category, c.channel)).dump();
  }
}

// Parsing drops duplicates, and names come back in catalogue order rather than input order.
// Reading stored text ignores unknown names, and unreadable text gives no permissions. Names in a
// request are case-sensitive and must be strings.
TEST(Permissions, NamesRoundTripInCatalogueOrder) {
  auto mask = parse_permission_names(nlohmann::json{"Stream", "Administrator", "Stream"}, "permissions");
  EXPECT_EQ(permission_names(mask), (nlohmann::json{"Administrator", "Stream"}));
  EXPECT_EQ(read_stored_permissions(R"(["ViewChannel","NoLongerKnown"])"), kView);
  EXPECT_EQ(read_stored_permissions("not json"), 0u);
  EXPECT_THROW(parse_permission_names(nlohmann::json{"viewchannel"}, "permissions"), http::ApiError);
  EXPECT_THROW(parse_permission_names(nlohmann::json{42}, "permissions"), http::ApiError);
}

}  // namespace
}  // namespace quorvel::domain
