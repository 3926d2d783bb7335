// The server domain behind the realtime hub: who may join a server's or a channel's group, and
// the announcements members of a server group receive when its structure changes.
#include "support/hub_client.hpp"
#include "support/servers.hpp"

namespace quorvel::testing {
namespace {

using nlohmann::json;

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
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{"ServerUpdated", {{"serverId", id}}}));
  ok(ada, "POST", base + "/categories", {{"name", "Talk"}});
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{"ChannelLayoutChanged", {{"serverId", id}}}));
  // Deleting reaches every member's own connection, in the group or not.
  ok(ada, "DELETE", "/servers/" + id);
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{"ServerRemoved", {{"serverId", id}}}));
}

}  // namespace
}  // namespace quorvel::testing
