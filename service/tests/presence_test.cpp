// Presence as other people see it: a user's chosen status shows only while the user has an
// open realtime connection. The server and friends domains fill the hub's audience hooks; each
// test here names the friends it needs through the hook instead of going through requests.
#include "support/accounts.hpp"
#include "support/hub_client.hpp"
#include "support/servers.hpp"

namespace quorvel::testing {
namespace {

using nlohmann::json;

class Presence : public ServerDomainTest {
 protected:
  explicit Presence(hub::HubOptions hub = {}) : ServerDomainTest(false, hub) {}

  // Makes each pair friends of each other for the hub's friend audience.
  void befriend(const TestUser& one, const TestUser& other) {
    service_->group_access().friends_of = [one = one.id, other = other.id](const std::string& user_id) {
      if (user_id == one) return std::vector<std::string>{other};
      if (user_id == other) return std::vector<std::string>{one};
      return std::vector<std::string>{};
    };
  }

  void set_status(const TestUser& who, const std::string& status) { ok(who, "PATCH", "/users/me", {{"status", status}}); }

  // The status `viewer` is shown for `member` in the server's member list and member directory;
  // fails the test when the two disagree.
  std::string listed_status(const TestUser& viewer, const std::string& server_id, const TestUser& member) {
    auto find = [&](const json& list) {
      for (const auto& entry : list) {
        if (entry["userId"] == member.id) return entry["status"].get<std::string>();
      }
      ADD_FAILURE() << member.name << " is not listed";
      return std::string();
    };
    auto listed = find(ok(viewer, "GET", "/servers/" + server_id + "/members"));
    auto directory = find(ok(viewer, "GET", "/servers/" + server_id + "/members/directory")["members"]);
    EXPECT_EQ(listed, directory) << member.name;
    return listed;
  }

  static json presence(const TestUser& who, const std::string& status) { return {{"userId", who.id}, {"status", status}}; }
};

TEST_F(Presence, TheLastClosedConnectionShowsTheUserOfflineAndTheNextConnectShowsThePreference) {
  auto ada = user("ada");
  auto bob = user("bob");  // shares a server with ada
  auto cyd = user("cyd");  // ada's friend
  befriend(ada, cyd);
  auto id = server_with(ada, {bob});
  GroupClient as_bob(*http_, bob.token);
  ASSERT_TRUE(as_bob.invoke("JoinServer", id));
  GroupClient as_cyd(*http_, cyd.token);

  auto first = std::make_unique<GroupClient>(*http_, ada.token);
  auto second = std::make_unique<GroupClient>(*http_, ada.token);
  set_status(ada, "dnd");
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{"PresenceChanged", presence(ada, "dnd")}));
  EXPECT_EQ(as_cyd.next_event(), (std::pair<std::string, json>{"FriendPresenceChanged", presence(ada, "dnd")}));

  // One of two connections closing changes nothing for the others: the profile change that
  // follows is the next thing they hear.
  ASSERT_TRUE(first->close());
  ok(ada, "PATCH", "/users/me", {{"displayName", "Ada L."}});
  EXPECT_EQ(as_bob.next_event().first, "UserProfileUpdated");
  EXPECT_EQ(as_cyd.next_event().first, "UserProfileUpdated");
  EXPECT_EQ(listed_status(bob, id, ada), "dnd");

  ASSERT_TRUE(second->close());
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{"PresenceChanged", presence(ada, "offline")}));
  EXPECT_EQ(as_cyd.next_event(), (std::pair<std::string, json>{"FriendPresenceChanged", presence(ada, "offline")}));
  EXPECT_EQ(listed_status(bob, id, ada), "offline");
  // Choosing a status while away is stored for later, not shown.
  set_status(ada, "idle");
  // The preference is kept for ada herself and for her next connection.
  EXPECT_EQ(ok(ada, "GET", "/users/me")["status"], "idle");

  // Reconnecting, the client sends its stored preference again; others see it again, once.
  GroupClient again(*http_, ada.token);
  EXPECT_EQ(listed_status(bob, id, ada), "idle");
  set_status(ada, "idle");
  set_status(ada, "idle");
  ok(ada, "PATCH", "/users/me", {{"displayName", "Ada"}});
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{"PresenceChanged", presence(ada, "idle")}));
  EXPECT_EQ(as_bob.next_event().first, "UserProfileUpdated");
  EXPECT_EQ(as_cyd.next_event(), (std::pair<std::string, json>{"FriendPresenceChanged", presence(ada, "idle")}));
  EXPECT_EQ(as_cyd.next_event().first, "UserProfileUpdated");
}

TEST_F(Presence, MemberRecordsShowThePreferenceOfConnectedMembersOnly) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto cyd = user("cyd");
  auto dee = user("dee");
  auto id = server_with(ada, {bob, cyd, dee});
  GroupClient as_ada(*http_, ada.token);
  GroupClient as_cyd(*http_, cyd.token);
  set_status(ada, "idle");
  set_status(cyd, "offline");
  set_status(dee, "dnd");

  struct Case {
    const char* label;
    const TestUser& member;
    const char* shown;
  };
  const Case cases[] = {
      {"connected, chose idle", ada, "idle"},
      {"never connected, registered online", bob, "offline"},
      {"connected, chose to appear offline", cyd, "offline"},
      {"never connected, chose dnd", dee, "offline"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(listed_status(bob, id, c.member), c.shown);
  }

  // A user's own record keeps the preference, connected or not.
  EXPECT_EQ(ok(bob, "GET", "/users/me")["status"], "online");
  EXPECT_EQ(ok(dee, "GET", "/users/me")["status"], "dnd");
  auto login = http_->post("/api/auth/login", {{"identifier", "dee"}, {"password", "correct horse"}});
  ASSERT_EQ(login.status, 200) << login.body;
  EXPECT_EQ(login.json()["user"]["status"], "dnd");
}

TEST_F(Presence, ASocketDroppedWithoutACloseFrameEndsInOffline) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto id = server_with(ada, {bob});
  GroupClient as_bob(*http_, bob.token);
  ASSERT_TRUE(as_bob.invoke("JoinServer", id));
  auto as_ada = std::make_unique<GroupClient>(*http_, ada.token);
  set_status(ada, "online");
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{"PresenceChanged", presence(ada, "online")}));

  as_ada.reset();  // the TCP connection ends with no close frame
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{"PresenceChanged", presence(ada, "offline")}));
  EXPECT_EQ(listed_status(bob, id, ada), "offline");
}

class SilentClients : public Presence {
 protected:
  static hub::HubOptions impatient() {
    hub::HubOptions options;
    options.client_timeout = std::chrono::milliseconds(0);
    return options;
  }
  SilentClients() : Presence(impatient()) {}
};

TEST_F(SilentClients, AClientDroppedForSilenceShowsOffline) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto id = server_with(ada, {bob});
  GroupClient silent(*http_, ada.token);
  set_status(ada, "dnd");
  EXPECT_EQ(listed_status(bob, id, ada), "dnd");

  // Every client counts as silent with no timeout at all; the pass lets go of them at once.
  service_->hub().keep_alive_pass();
  EXPECT_EQ(listed_status(bob, id, ada), "offline");
  EXPECT_EQ(ok(ada, "GET", "/users/me")["status"], "dnd");
}

}  // namespace
}  // namespace quorvel::testing
