// The server domain behind the realtime hub: who may join a server's or a channel's group, and
// the announcements members of a server group receive when its structure changes.
#include <algorithm>
#include <functional>

#include "support/hub_client.hpp"
#include "support/servers.hpp"

namespace quorvel::testing {
namespace {

using nlohmann::json;

// Checks which realtime groups a connection may join for a server and its channels, and which
// announcements each member's connection then receives. Each test opens hub connections for
// several users and sets up servers, channels, roles and overrides through REST. It joins groups
// with invoke and reads what arrives with next_event or drain. The second test builds a fresh
// server for every case and takes away Bob's access by one route. It then uses typing and
// server-wide events to prove that his connection was dropped from its groups, while Cyd, who is
// still allowed, keeps receiving them.
class ServerGroups : public ServerDomainTest {
 protected:
  ServerGroups() : ServerDomainTest(false) {}
};

TEST_F(ServerGroups, MembersJoinServerGroupsAndChannelsTheyMaySee) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto cyd = user("cyd");
  auto id = server_with(ada, {bob});
  auto base = "/servers/" + id + "/channels";
  auto open = ok(ada, "POST", base, {{"name", "open"}})["id"].get<std::string>();
  auto staff = ok(ada, "POST", base, {{"name", "staff"}})["id"].get<std::string>();
  // Everyone is denied ViewChannel on staff, so Bob, who holds only the default role, cannot see
  // it, while the owner still can.
  ok(ada, "PUT", base + "/" + staff + "/permissions", {{"overrides", {{{"targetType", "Everyone"}, {"denyPermissions", {"ViewChannel"}}}}}});

  GroupClient as_ada(*http_, ada.token);
  GroupClient as_bob(*http_, bob.token);
  GroupClient as_cyd(*http_, cyd.token);
  struct Case {
    const char* label;
    GroupClient* client;
    const char* method;
    std::string id;
    bool joins;
  };
  // invoke reports whether the hub let the connection into the group; a refusal for an outsider
  // and one for an unknown id look the same.
  const Case cases[] = {
      {"member joins the server group", &as_bob, "JoinServer", id, true},
      {"outsider is refused the server group", &as_cyd, "JoinServer", id, false},
      {"unknown server", &as_bob, "JoinServer", "no-such-server", false},
      {"member joins a channel they see", &as_bob, "JoinChannel", open, true},
      {"member is refused a channel hidden from them", &as_bob, "JoinChannel", staff, false},
      {"the owner sees every channel", &as_ada, "JoinChannel", staff, true},
      {"outsider is refused any channel", &as_cyd, "JoinChannel", open, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.client->invoke(c.method, c.id), c.joins);
  }

  // Structure changes reach the members watching the server.
  ok(ada, "PATCH", "/servers/" + id, {{"name", "Renamed"}});
  // Bob joined the server group above, so he hears the rename and the new category, and each
  // payload carries only the server id.
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{"ServerUpdated", {{"serverId", id}}}));
  ok(ada, "POST", base + "/categories", {{"name", "Talk"}});
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{"ChannelLayoutChanged", {{"serverId", id}}}));
  // Deleting reaches every member's own connection, in the group or not.
  ok(ada, "DELETE", "/servers/" + id);
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{"ServerRemoved", {{"serverId", id}}}));
}

// Bob can see the channel through the Crew role's rule, Cyd through Keep's; every case takes
// Bob's access away by another path and then proves that the server's or channel's events no
// longer reach him while Cyd, still allowed, gets them.
TEST_F(ServerGroups, ConnectionsLeaveGroupsTheirUsersMayNoLongerJoin) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto cyd = user("cyd");
  GroupClient as_ada(*http_, ada.token);
  GroupClient as_bob(*http_, bob.token);
  GroupClient as_cyd(*http_, cyd.token);

  struct Server {
    std::string id, channel, category, crew, keep, everyone;
    std::string path() const { return "/servers/" + id; }
  };
  auto rule = [](const std::string& role, json allow, json deny) {
    return json{{"targetType", "Role"}, {"targetRoleId", role}, {"allowPermissions", allow}, {"denyPermissions", deny}};
  };
  auto everyone_denies_view = json{{"targetType", "Everyone"}, {"denyPermissions", {"ViewChannel"}}};
  struct Case {
    const char* label;
    std::function<void(const Server&)> change;
    bool leaves_server;
  };
  const Case cases[] = {
      {"Bob leaves the server", [&](const Server& s) { ok(bob, "DELETE", s.path() + "/membership"); }, true},
      {"Bob's roles no longer include Crew",
       [&](const Server& s) { ok(ada, "PUT", s.path() + "/members/" + bob.id + "/roles", {{"roleIds", json::array()}}); }, false},
      {"the Crew role is deleted", [&](const Server& s) { ok(ada, "DELETE", s.path() + "/roles/" + s.crew); }, false},
      {"the channel's rules drop Crew",
       [&](const Server& s) {
         ok(ada, "PUT", s.path() + "/channels/" + s.channel + "/permissions",
            {{"overrides", {everyone_denies_view, rule(s.keep, {"ViewChannel"}, json::array())}}});
       },
       false},
      {"the category's rules hide the channel once the channel's own are gone",
       [&](const Server& s) {
         ok(ada, "PUT", s.path() + "/channels/" + s.channel + "/permissions", {{"overrides", json::array()}});
         ok(ada, "PUT", s.path() + "/categories/" + s.category + "/permissions",
            {{"overrides", {everyone_denies_view, rule(s.keep, {"ViewChannel"}, json::array())}}});
       },
       false},
      {"the default role loses ViewChannel once only Keep's rule is left",
       [&](const Server& s) {
         ok(ada, "PUT", s.path() + "/channels/" + s.channel + "/permissions",
            {{"overrides", {rule(s.keep, {"ViewChannel"}, json::array())}}});
         ok(ada, "PATCH", s.path() + "/roles/" + s.everyone, {{"permissions", {"SendMessages", "ReadMessageHistory"}}});
       },
       false},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets a fresh server, so the change made in one case cannot leave Bob's access
    // broken for the next.
    Server s;
    s.id = server_with(ada, {bob, cyd});
    s.category = ok(ada, "POST", s.path() + "/channels/categories", {{"name", "Talk"}})["id"].get<std::string>();
    s.channel = ok(ada, "POST", s.path() + "/channels", {{"name", "general"}, {"categoryId", s.category}})["id"].get<std::string>();
    s.crew = create_role(ada, s.id, "Crew", {});
    s.keep = create_role(ada, s.id, "Keep", {});
    for (const auto& role : ok(ada, "GET", s.path() + "/roles")) {
      // The default role's id is picked out by its flag rather than by its place in the list.
      if (role["isSystemDefault"] == true) s.everyone = role["id"].get<std::string>();
    }
    give_roles(ada, s.id, bob, {s.crew});
    give_roles(ada, s.id, cyd, {s.keep});
    // Everyone is hidden from the channel, and Crew and Keep each bring ViewChannel back, so Bob
    // and Cyd see the channel through separate rules.
    ok(ada, "PUT", s.path() + "/channels/" + s.channel + "/permissions",
       {{"overrides", {everyone_denies_view, rule(s.crew, {"ViewChannel"}, json::array()), rule(s.keep, {"ViewChannel"}, json::array())}}});
    for (auto* client : {&as_bob, &as_cyd}) {
      ASSERT_TRUE(client->invoke("JoinServer", s.id));
      ASSERT_TRUE(client->invoke("JoinChannel", s.channel));
    }

    // Draining both clients right after the change throws away whatever the change itself
    // announced, so only the events sent afterwards are judged.
    c.change(s);
    as_bob.drain();
    as_cyd.drain();
    // Typing reaches the channel group, so Bob receiving nothing shows that he was taken out of
    // it.
    ASSERT_TRUE(as_ada.invoke("StartTyping", s.channel));
    std::vector<std::string> expected{"TypingStarted"};
    // Only when Bob has left the server is he out of the server group. In that case every kind of
    // server-wide announcement is sent as well, and each must miss him.
    if (c.leaves_server) {
      ok(ada, "PATCH", s.path(), {{"name", "Renamed"}});
      ok(ada, "POST", s.path() + "/channels/categories", {{"name", "More"}});
      create_role(ada, s.id, "Later", {});
      // Ada's status and profile changes reach the members who share a server with her: Cyd, but
      // no longer Bob.
      ok(ada, "PATCH", "/users/me", {{"status", "dnd"}});
      ok(ada, "PATCH", "/users/me", {{"displayName", "Ada Again"}});
      expected = {"TypingStarted", "ServerUpdated", "ChannelLayoutChanged", "ServerRolesChanged", "PresenceChanged",
                  "UserProfileUpdated"};
    }
    auto to_bob = as_bob.drain();
    // Bob must receive nothing at all after the change, not just miss the expected event names.
    EXPECT_TRUE(to_bob.empty()) << json(to_bob).dump();
    auto to_cyd = as_cyd.drain();
    // Cyd is checked only for the expected names, so other events reaching her do not fail the
    // case.
    for (const auto& event : expected) {
      EXPECT_NE(std::find(to_cyd.begin(), to_cyd.end(), event), to_cyd.end()) << event << " missing in " << json(to_cyd).dump();
    }
  }
}

}  // namespace
}  // namespace quorvel::testing
