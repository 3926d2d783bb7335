// What a channel lists in its effective permissions is what the service enforces in it, for
// every permission that has a request to prove it: rules allowing and denying each one, and
// Administrator allowed by a category or channel rule standing for all of them.
#include <map>
#include <set>

#include "support/servers.hpp"

namespace quorvel::testing {
namespace {

using nlohmann::json;

// Reuses the ServerDomainTest helpers for users, servers, roles and the ok/call request wrappers.
class ChannelPermissionsApi : public ServerDomainTest {};

TEST_F(ChannelPermissionsApi, AChannelListsExactlyWhatItEnforces) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto id = server_with(ada, {bob});
  // The role is created with an empty permission list, so only override rules give bob anything
  // through it.
  auto bobs_role = create_role(ada, id, "Crew", {});
  give_roles(ada, id, bob, {bobs_role});
  auto channels = "/servers/" + id + "/channels";
  auto category = ok(ada, "POST", channels + "/categories", {{"name", "Rules"}})["id"].get<std::string>();

  // Each helper builds one override entry for one target kind: Everyone, bob's role, or bob
  // himself.
  auto everyone = [](json allow, json deny) {
    return json{{"targetType", "Everyone"}, {"allowPermissions", allow}, {"denyPermissions", deny}};
  };
  auto for_role = [&](json allow, json deny) {
    return json{{"targetType", "Role"}, {"targetRoleId", bobs_role}, {"allowPermissions", allow}, {"denyPermissions", deny}};
  };
  auto for_bob = [&](json allow, json deny) {
    return json{{"targetType", "Member"}, {"targetUserId", bob.id}, {"allowPermissions", allow}, {"denyPermissions", deny}};
  };
  const json none = json::array();
  struct Case {
    const char* label;
    json category_rules;
    json channel_rules;
    bool administrator;  // every checked permission must hold
  };
  const Case cases[] = {
      {"no rules", none, none, false},
      {"ViewChannel denied", none, {everyone(none, {"ViewChannel"})}, false},
      {"ReadMessageHistory denied", none, {everyone(none, {"ReadMessageHistory"})}, false},
      {"SendMessages denied", {everyone(none, {"SendMessages"})}, none, false},
      {"ManageMessages allowed", none, {for_role({"ManageMessages"}, none)}, false},
      {"EditChannels allowed by a rule (decided server-wide)", none, {everyone({"EditChannels"}, none)}, false},
      {"Administrator allowed to Everyone in the channel", none, {everyone({"Administrator"}, none)}, true},
      {"Administrator allowed in the category, sending denied in the channel", {everyone({"Administrator"}, none)},
       {everyone(none, {"SendMessages", "ViewChannel"})}, true},
      {"Administrator allowed to the role while Everyone is denied the channel", none,
       {everyone(none, {"ViewChannel"}), for_role({"Administrator"}, none)}, true},
      {"Administrator allowed to the member in the category", {for_bob({"Administrator"}, none)}, none, true},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets a fresh channel, and the category's rules are replaced every time. Together
    // with the deletion at the end, no case inherits rules from an earlier one.
    auto channel = ok(ada, "POST", channels, {{"name", "room"}, {"categoryId", category}})["id"].get<std::string>();
    ok(ada, "PUT", "/servers/" + id + "/categories/" + category + "/permissions", {{"overrides", c.category_rules}});
    ok(ada, "PUT", channels + "/" + channel + "/permissions", {{"overrides", c.channel_rules}});
    // The owner posts first so bob has someone else's message to delete when ManageMessages is
    // probed.
    auto adas_message = ok(ada, "POST", "/channels/" + channel + "/messages", {{"content", "from ada"}})["id"].get<std::string>();

    std::set<std::string> listed;
    for (const auto& entry : ok(bob, "GET", channels)) {
      if (entry["id"] == channel) {
        for (const auto& name : entry["effectivePermissions"]) listed.insert(name.get<std::string>());
      }
    }
    auto succeeds = [](const HttpResult& answer) { return answer.status / 100 == 2; };
    std::map<std::string, bool> enforced;
    // A channel bob cannot see answers 404, so any other status on the read proves ViewChannel;
    // ReadMessageHistory needs the same read to succeed.
    enforced["ViewChannel"] = call(bob, "GET", "/channels/" + channel + "/messages").status != 404;
    enforced["ReadMessageHistory"] = succeeds(call(bob, "GET", "/channels/" + channel + "/messages"));
    enforced["SendMessages"] = succeeds(call(bob, "POST", "/channels/" + channel + "/messages", {{"content", "hi"}}));
    enforced["ManageMessages"] = succeeds(call(bob, "DELETE", "/channels/" + channel + "/messages/" + adas_message));
    enforced["EditChannels"] = succeeds(call(bob, "PATCH", channels + "/" + channel, {{"name", "renamed"}}));

    for (const auto& [permission, allowed] : enforced) {
      EXPECT_EQ(listed.contains(permission), allowed) << permission << " listed " << json(listed).dump();
      // EditChannels is left out of this check because it is decided server-wide; its listing must
      // still match what the rename request shows.
      if (c.administrator && permission != "EditChannels") {
        EXPECT_TRUE(allowed) << permission;
      }
    }
    // Administrator must appear in the list exactly in the cases marked for it.
    EXPECT_EQ(listed.contains("Administrator"), c.administrator) << json(listed).dump();
    ok(ada, "DELETE", channels + "/" + channel);
  }
}

}  // namespace
}  // namespace quorvel::testing
