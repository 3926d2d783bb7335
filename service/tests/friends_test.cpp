// Friends, requests and blocks: the request state machine, search, profiles, private notes and
// the events each change sends, all against the service on loopback with the realtime hub live.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "domain/friends/relationships.hpp"
#include "domain/friends/search_folding.hpp"
#include "http/api_error.hpp"
#include "store/migrations.hpp"
#include "support/hub_client.hpp"
#include "support/servers.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::testing {
namespace {

using nlohmann::json;

// Fixture for friend tests on top of ServerDomainTest; the helpers below wrap its ok and call so
// each test builds relations in one line.
class Friends : public ServerDomainTest {
 protected:
  Friends() : ServerDomainTest(false) {}

  // `viewer`'s relationshipState for `other` as user search reports it.
  std::string state_of(const TestUser& viewer, const TestUser& other) {
    // Search by name can return several people; the hit is matched by id so only the wanted user's
    // state counts.
    for (const auto& hit : ok(viewer, "GET", "/friends/search?q=" + other.name)) {
      if (hit["userId"] == other.id) return hit["relationshipState"].get<std::string>();
    }
    // Fails the test but returns "", so the caller's comparison also fails instead of crashing.
    ADD_FAILURE() << other.name << " not found by " << viewer.name;
    return "";
  }

  // Returns the friendshipId, which accept, reject and withdraw take in their paths.
  std::string send_request(const TestUser& from, const TestUser& to) {
    return ok(from, "POST", "/friends/requests", {{"targetUserId", to.id}})["friendshipId"].get<std::string>();
  }

  void befriend(const TestUser& a, const TestUser& b) {
    // b accepts the request a just sent; the two calls depend on that order.
    ok(b, "POST", "/friends/requests/" + send_request(a, b) + "/accept");
  }

  void rename(const TestUser& who, const std::string& display_name) {
    ok(who, "PATCH", "/users/me", {{"displayName", display_name}});
  }

  // Entries either nest the user under "user" or carry its fields directly; this reads both
  // shapes, taking username unless another member is named.
  static std::vector<std::string> names(const json& list, const char* member = "username") {
    std::vector<std::string> out;
    for (const auto& entry : list) out.push_back(entry.contains("user") ? entry["user"][member] : entry[member]);
    return out;
  }
};

// The pair's standing before an action, set up from nothing by these steps. `request` is the id
// of the last request between them (a made-up one when none was ever made).
struct Standing {
  const char* name;
  // Builds the standing from no relation at all and returns the id of the last request between the
  // pair.
  std::function<std::string()> make;
};

struct Action {
  const char* name;
  // Runs one action as a; actions that need no request id ignore the argument.
  std::function<HttpResult(const std::string& request)> run;
};

// One row of the state table: status and code of a's action, then how each side sees the other
// afterwards.
struct Expected {
  const char* setup;
  const char* action;
  int status;
  const char* code;      // empty on success
  const char* a_sees;    // a's relationshipState for b afterwards
  const char* b_sees;
};

TEST_F(Friends, EveryActionFromEveryStateFollowsTheRequestStateMachine) {
  auto a = user("ayla");
  auto b = user("burak");
  // Used as the request id in the "none" standing, so accept, reject and withdraw there point at
  // no request.
  const std::string unknown = "00000000-0000-4000-8000-000000000000";
  // Each make relies on the loop below resetting the pair to no relation before the next row.
  std::vector<Standing> setups = {
      {"none", [&]() { return unknown; }},
      {"outgoing", [&]() { return send_request(a, b); }},
      {"incoming", [&]() { return send_request(b, a); }},
      {"friends",
       [&]() {
         auto id = send_request(a, b);
         ok(b, "POST", "/friends/requests/" + id + "/accept");
         return id;
       }},
      {"rejected",  // a asked, b said no
       [&]() {
         auto id = send_request(a, b);
         ok(b, "POST", "/friends/requests/" + id + "/reject");
         return id;
       }},
      {"rejected_by_a",  // b asked, a said no
       [&]() {
         auto id = send_request(b, a);
         ok(a, "POST", "/friends/requests/" + id + "/reject");
         return id;
       }},
      {"a_blocked_b",  // while b's request waited
       [&]() {
         auto id = send_request(b, a);
         ok(a, "POST", "/friends/blocks", {{"targetUserId", b.id}});
         return id;
       }},
      {"b_blocked_a",  // while a's request waited
       [&]() {
         auto id = send_request(a, b);
         ok(b, "POST", "/friends/blocks", {{"targetUserId", a.id}});
         return id;
       }},
  };
  // Actions that take no id act on b directly; the others act on the request the setup returned.
  std::vector<Action> actions = {
      {"send", [&](const std::string&) {
         return call(a, "POST", "/friends/requests", {{"targetUserId", b.id}});
       }},
      {"accept", [&](const std::string& id) {
         return call(a, "POST", "/friends/requests/" + id + "/accept");
       }},
      {"reject", [&](const std::string& id) {
         return call(a, "POST", "/friends/requests/" + id + "/reject");
       }},
      {"withdraw", [&](const std::string& id) {
         return call(a, "DELETE", "/friends/requests/" + id);
       }},
      {"remove", [&](const std::string&) {
         return call(a, "DELETE", "/friends/" + b.id);
       }},
      {"block", [&](const std::string&) {
         return call(a, "POST", "/friends/blocks", {{"targetUserId", b.id}});
       }},
      {"unblock", [&](const std::string&) {
         return call(a, "DELETE", "/friends/blocks/" + b.id);
       }},
  };
  // Actions are a's; the mirrored states ("incoming", "rejected_by_a", "b_blocked_a") are the
  // other side's view of the same rows.
  const std::vector<Expected> table = {
      {"none", "send", 200, "", "outgoing", "incoming"},
      {"none", "accept", 404, "friends.request_not_found", "none", "none"},
      {"none", "reject", 404, "friends.request_not_found", "none", "none"},
      {"none", "withdraw", 404, "friends.request_not_found", "none", "none"},
      {"none", "remove", 404, "friends.friend_not_found", "none", "none"},
      {"none", "block", 200, "", "blocked", "blocked"},
      {"none", "unblock", 404, "friends.block_not_found", "none", "none"},

      {"outgoing", "send", 409, "friends.request_already_sent", "outgoing", "incoming"},
      {"outgoing", "accept", 403, "friends.request_action_forbidden", "outgoing", "incoming"},
      {"outgoing", "reject", 403, "friends.request_action_forbidden", "outgoing", "incoming"},
      {"outgoing", "withdraw", 204, "", "none", "none"},
      {"outgoing", "remove", 404, "friends.friend_not_found", "outgoing", "incoming"},
      {"outgoing", "block", 200, "", "blocked", "blocked"},
      {"outgoing", "unblock", 404, "friends.block_not_found", "outgoing", "incoming"},

      {"incoming", "send", 200, "", "friends", "friends"},  // asking back is agreeing
      {"incoming", "accept", 200, "", "friends", "friends"},
      {"incoming", "reject", 204, "", "none", "rejected"},
      {"incoming", "withdraw", 403, "friends.request_action_forbidden", "incoming", "outgoing"},
      {"incoming", "remove", 404, "friends.friend_not_found", "incoming", "outgoing"},
      {"incoming", "block", 200, "", "blocked", "blocked"},
      {"incoming", "unblock", 404, "friends.block_not_found", "incoming", "outgoing"},

      {"friends", "send", 409, "friends.already_friends", "friends", "friends"},
      {"friends", "accept", 409, "friends.request_not_pending", "friends", "friends"},
      {"friends", "reject", 409, "friends.request_not_pending", "friends", "friends"},
      {"friends", "withdraw", 409, "friends.request_not_pending", "friends", "friends"},
      {"friends", "remove", 204, "", "none", "none"},
      {"friends", "block", 200, "", "blocked", "blocked"},
      {"friends", "unblock", 404, "friends.block_not_found", "friends", "friends"},

      {"rejected", "send", 200, "", "outgoing", "incoming"},  // a new request after a no
      {"rejected", "accept", 409, "friends.request_not_pending", "rejected", "none"},
      {"rejected", "reject", 409, "friends.request_not_pending", "rejected", "none"},
      {"rejected", "withdraw", 409, "friends.request_not_pending", "rejected", "none"},
      {"rejected", "remove", 404, "friends.friend_not_found", "rejected", "none"},
      {"rejected", "block", 200, "", "blocked", "blocked"},
      {"rejected", "unblock", 404, "friends.block_not_found", "rejected", "none"},

      {"rejected_by_a", "send", 200, "", "outgoing", "incoming"},
      {"rejected_by_a", "accept", 409, "friends.request_not_pending", "none", "rejected"},
      {"rejected_by_a", "reject", 409, "friends.request_not_pending", "none", "rejected"},
      {"rejected_by_a", "withdraw", 409, "friends.request_not_pending", "none", "rejected"},
      {"rejected_by_a", "remove", 404, "friends.friend_not_found", "none", "rejected"},
      {"rejected_by_a", "block", 200, "", "blocked", "blocked"},
      {"rejected_by_a", "unblock", 404, "friends.block_not_found", "none", "rejected"},

      // A block ended the waiting request: its id leads nowhere.
      {"a_blocked_b", "send", 403, "friends.request_blocked", "blocked", "blocked"},
      {"a_blocked_b", "accept", 404, "friends.request_not_found", "blocked", "blocked"},
      {"a_blocked_b", "reject", 404, "friends.request_not_found", "blocked", "blocked"},
      {"a_blocked_b", "withdraw", 404, "friends.request_not_found", "blocked", "blocked"},
      {"a_blocked_b", "remove", 404, "friends.friend_not_found", "blocked", "blocked"},
      {"a_blocked_b", "block", 200, "", "blocked", "blocked"},
      {"a_blocked_b", "unblock", 204, "", "none", "none"},

      {"b_blocked_a", "send", 403, "friends.request_blocked", "blocked", "blocked"},
      {"b_blocked_a", "accept", 404, "friends.request_not_found", "blocked", "blocked"},
      {"b_blocked_a", "reject", 404, "friends.request_not_found", "blocked", "blocked"},
      {"b_blocked_a", "withdraw", 404, "friends.request_not_found", "blocked", "blocked"},
      {"b_blocked_a", "remove", 404, "friends.friend_not_found", "blocked", "blocked"},
      {"b_blocked_a", "block", 200, "", "blocked", "blocked"},  // both block now
      {"b_blocked_a", "unblock", 404, "friends.block_not_found", "blocked", "blocked"},
  };
  // 8 standings times 7 actions is 56 rows; a row left out or added makes the sizes differ and
  // stops the test before any row runs.
  ASSERT_EQ(table.size(), setups.size() * actions.size());
  // A misspelt name in the table throws logic_error rather than silently skipping a row.
  auto find_setup = [&](const std::string& name) -> const Standing& {
    for (const auto& s : setups) if (name == s.name) return s;
    throw std::logic_error(name);
  };
  auto find_action = [&](const std::string& name) -> const Action& {
    for (const auto& s : actions) if (name == s.name) return s;
    throw std::logic_error(name);
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.setup) + " / " + row.action);
    auto request = find_setup(row.setup).make();
    auto answer = find_action(row.action).run(request);
    // An empty code means success, so only the status is compared, with the body printed on
    // mismatch.
    if (*row.code) {
      expect_error(answer, row.status, row.code);
    } else {
      EXPECT_EQ(answer.status, row.status) << answer.body;
    }
    // Both views come from search, so each row checks the state from a's side and from b's side.
    EXPECT_EQ(state_of(a, b), row.a_sees);
    EXPECT_EQ(state_of(b, a), row.b_sees);
    // Back to nothing between them: a block ends any request or friendship, then both lift theirs.
    ok(a, "POST", "/friends/blocks", {{"targetUserId", b.id}});
    call(a, "DELETE", "/friends/blocks/" + b.id);
    call(b, "DELETE", "/friends/blocks/" + a.id);
    // ASSERT, so a failed reset stops the test before it taints later rows.
    ASSERT_EQ(state_of(a, b), "none");
  }
}

TEST_F(Friends, TheOverviewListsTheFiveListsFromEachSide) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto cem = user("cem");
  auto dan = user("dan");
  auto eda = user("eda");
  befriend(ada, bob);
  send_request(ada, cem);
  send_request(dan, ada);
  ok(ada, "POST", "/friends/blocks", {{"targetUserId", eda.id}});
  // dan's block ends the request dan sent ada, so ada's incoming list is empty.
  ok(dan, "POST", "/friends/blocks", {{"targetUserId", ada.id}});  // dan's own request ends with it
  // cem's request to bob shows in cem's lists only, not in ada's.
  send_request(cem, bob);

  auto mine = ok(ada, "GET", "/friends");
  EXPECT_EQ(names(mine["friends"]), std::vector<std::string>{"bob"});
  EXPECT_FALSE(mine["friends"][0]["friendsSince"].is_null());
  EXPECT_TRUE(mine["friends"][0].contains("directConversationId"));
  EXPECT_EQ(names(mine["outgoingRequests"]), std::vector<std::string>{"cem"});
  EXPECT_TRUE(mine["incomingRequests"].empty());
  EXPECT_EQ(names(mine["blockedUsers"]), std::vector<std::string>{"eda"});
  EXPECT_EQ(names(mine["blockedByUsers"]), std::vector<std::string>{"dan"});

  auto cems = ok(cem, "GET", "/friends");
  EXPECT_EQ(names(cems["incomingRequests"]), std::vector<std::string>{"ada"});
  // The same request is one row seen from two sides, with one friendshipId.
  EXPECT_EQ(cems["incomingRequests"][0]["friendshipId"], mine["outgoingRequests"][0]["friendshipId"]);
  EXPECT_EQ(names(cems["outgoingRequests"]), std::vector<std::string>{"bob"});
  EXPECT_EQ(names(ok(eda, "GET", "/friends")["blockedByUsers"]), std::vector<std::string>{"ada"});
}

TEST_F(Friends, RequestsAndBlocksRefuseBadTargets) {
  auto ada = user("ada");
  struct Case {
    json body;
    int status;
    const char* code;
  };
  // Both endpoints check targets the same way: missing, blank, oneself, not text and unknown.
  for (const auto& path : {"/friends/requests", "/friends/blocks"}) {
    for (const auto& c : std::vector<Case>{
             {json::object(), 400, "friends.target_invalid"},
             {{{"targetUserId", "  "}}, 400, "friends.target_invalid"},
             {{{"targetUserId", ada.id}}, 400, "friends.target_invalid"},
             {{{"targetUserId", 42}}, 400, "request.field_invalid"},
             {{{"targetUserId", "no-such-user"}}, 404, "friends.user_not_found"},
         }) {
      SCOPED_TRACE(std::string(path) + " " + c.body.dump());
      expect_error(call(ada, "POST", path, c.body), c.status, c.code);
    }
  }
}

TEST(SearchFolding, TurkishCapitalsFoldAndTheDotlessIStaysItsOwnLetter) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"ISTANBUL", "istanbul"},  {"İSTANBUL", "istanbul"}, {"istanbul", "istanbul"},
      {"IŞIK", "işik"},          {"ışık", "ışık"},          {"Işık", "işık"},
      {"ÇĞÖŞÜ", "çğöşü"},        {"çğöşü", "çğöşü"},        {"ÂÎÛ", "âîû"},
      {"ŁÓDŹ Ÿ", "łódź ÿ"},      {"ΣΟΦΊΑ", "σοφία"},        {"ПРИВЕТ Ёж", "привет ёж"},
      {"Straße × 9", "straße × 9"}, {"😀 ok", "😀 ok"},      {"", ""},
  };
  for (const auto& [in, folded] : table) EXPECT_EQ(domain::fold_for_search(in), folded) << in;
  EXPECT_NE(domain::fold_for_search("ı"), domain::fold_for_search("I"));
  EXPECT_NE(domain::fold_for_search("ı"), domain::fold_for_search("İ"));
}

TEST_F(Friends, SearchFindsNamesAsATurkishSpeakerTypesThemExactMatchesFirst) {
  auto me = user("searcher");
  auto deniz = user("deniz");
  auto denizci = user("denizci");
  auto ardeniz = user("ardeniz");
  auto zeynep = user("zeynep");
  auto irmak = user("irmak");
  // zeynep's display name DENİZ folds to deniz, an exact match for the query.
  rename(zeynep, "DENİZ");
  rename(irmak, "İlkin Işık");
  // ardeniz's display name no longer holds the query, so only the username matches.
  rename(ardeniz, "Ar");
  befriend(me, deniz);
  send_request(denizci, me);

  auto found = ok(me, "GET", "/friends/search?q=Deniz");
  // The two exact matches, deniz by username and zeynep by display name, come before denizci and
  // ardeniz.
  EXPECT_EQ(names(found), (std::vector<std::string>{"deniz", "zeynep", "denizci", "ardeniz"}));
  EXPECT_EQ(found[0]["relationshipState"], "friends");
  // denizci's waiting request shows as incoming with its friendshipId; zeynep has no relation and
  // a null friendshipId.
  EXPECT_EQ(found[2]["relationshipState"], "incoming");
  EXPECT_TRUE(found[2]["friendshipId"].is_string());
  EXPECT_EQ(found[1]["relationshipState"], "none");
  EXPECT_TRUE(found[1]["friendshipId"].is_null());
  for (const auto& member : {"userId", "username", "displayName", "avatarUrl", "status"}) {
    EXPECT_TRUE(found[0].contains(member)) << member;
  }

  struct Case {
    std::string query;  // as sent, percent-encoded where needed
    std::vector<std::string> expected;
  };
  // Queries are percent-encoded UTF-8; in a query string '+' reads as a space, so "+irmak+" is
  // trimmed to "irmak".
  for (const auto& c : std::vector<Case>{
           {"%C4%B0LK%C4%B0N", {"irmak"}},  // İLKİN
           {"ILKIN", {"irmak"}},
           {"i%C5%9F%C4%B1k", {"irmak"}},   // işık: "Işık" folds to it
           {"%C4%B1%C5%9F%C4%B1k", {}},     // ışık: the dotless i is not an i
           {"+irmak+", {"irmak"}},          // trimmed
           {"searcher", {}},                // never oneself
       }) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(names(ok(me, "GET", "/friends/search?q=" + c.query)), c.expected);
  }
  // Empty, a single letter, a single letter padded by spaces, invalid UTF-8 and 101 characters are
  // all refused with the same code.
  for (const auto& bad : std::vector<std::string>{"", "d", "+d+", "%FF%FE", std::string(101, 'x')}) {
    SCOPED_TRACE(bad);
    expect_error(call(me, "GET", "/friends/search?q=" + bad), 400, "friends.search_query_invalid");
  }
}

TEST_F(Friends, ProfilesShowMutualServersAndFriendsFromTheViewersSide) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto cem = user("cem");
  auto dan = user("dan");
  // server_with returns the new server's id; only "Shared" has both ada and bob.
  auto shared = server_with(ada, {bob}, "Shared");
  server_with(ada, {}, "Only Ada");
  server_with(bob, {}, "Only Bob");
  befriend(ada, bob);
  befriend(ada, cem);
  befriend(bob, cem);
  befriend(bob, dan);

  auto seen = ok(ada, "GET", "/users/" + bob.id + "/profile");
  EXPECT_EQ(seen["userId"], bob.id);
  EXPECT_FALSE(seen["isCurrentUser"].get<bool>());
  EXPECT_TRUE(seen["isFriend"].get<bool>());
  EXPECT_TRUE(seen["friendsSince"].is_string());
  EXPECT_FALSE(seen["isBot"].get<bool>());
  EXPECT_EQ(seen["status"], "offline");  // bob has no hub connection
  ASSERT_EQ(seen["mutualServers"].size(), 1u);
  EXPECT_EQ(seen["mutualServers"][0]["serverId"], shared);
  // Two members: ada and bob.
  EXPECT_EQ(seen["mutualServers"][0]["memberCount"], 2);
  // cem is the only friend ada and bob share.
  EXPECT_EQ(names(seen["mutualFriends"]), std::vector<std::string>{"cem"});

  // On one's own profile isFriend is false, mutualServers holds all of one's servers, and
  // mutualFriends all of one's friends.
  auto own = ok(ada, "GET", "/users/" + ada.id + "/profile");
  EXPECT_TRUE(own["isCurrentUser"].get<bool>());
  EXPECT_FALSE(own["isFriend"].get<bool>());
  EXPECT_EQ(own["mutualServers"].size(), 2u);
  EXPECT_EQ(names(own["mutualFriends"]), (std::vector<std::string>{"bob", "cem"}));

  // dan, a stranger to ada, shares no server with her but shares bob as a friend.
  auto stranger = ok(dan, "GET", "/users/" + ada.id + "/profile");
  EXPECT_FALSE(stranger["isFriend"].get<bool>());
  EXPECT_TRUE(stranger["mutualServers"].empty());
  EXPECT_EQ(names(stranger["mutualFriends"]), std::vector<std::string>{"bob"});
  expect_error(call(ada, "GET", "/users/no-such-user/profile"), 404, "users.user_not_found");
}

TEST_F(Friends, ANoteIsReadOnlyByItsAuthor) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto cem = user("cem");
  auto note_path = [](const TestUser& about) { return "/users/" + about.id + "/note"; };
  // No note yet reads as content null rather than 404.
  EXPECT_EQ(ok(ada, "GET", note_path(bob)), json({{"content", nullptr}}));
  // The saved content comes back trimmed, both in this answer and in the later read.
  EXPECT_EQ(ok(ada, "PUT", note_path(bob), {{"content", "  met at the şehir meetup  "}}),
            json({{"content", "met at the şehir meetup"}}));
  EXPECT_EQ(ok(ada, "GET", note_path(bob))["content"], "met at the şehir meetup");
  // Nobody else reads ada's note about bob: not bob, not a third person. Each reads their own.
  EXPECT_TRUE(ok(bob, "GET", note_path(bob))["content"].is_null());
  EXPECT_TRUE(ok(cem, "GET", note_path(bob))["content"].is_null());
  ok(cem, "PUT", note_path(bob), {{"content", "cem's view"}});
  EXPECT_EQ(ok(ada, "GET", note_path(bob))["content"], "met at the şehir meetup");
  EXPECT_EQ(ok(cem, "GET", note_path(bob))["content"], "cem's view");

  // Blank clears; the limit counts characters, not bytes.
  EXPECT_TRUE(ok(ada, "PUT", note_path(bob), {{"content", "   "}})["content"].is_null());
  EXPECT_TRUE(ok(ada, "GET", note_path(bob))["content"].is_null());
  std::string longest;
  // 512 copies of ş take 1024 bytes in UTF-8 yet are accepted, while 513 characters are refused,
  // so the limit counts characters.
  for (int i = 0; i < 512; ++i) longest += "ş";
  EXPECT_EQ(ok(ada, "PUT", note_path(bob), {{"content", longest}})["content"], longest);
  expect_error(call(ada, "PUT", note_path(bob), {{"content", longest + "a"}}), 400, "users.note_invalid");
  // A body without content is refused as note_invalid, while content of the wrong type gets the
  // generic field code.
  expect_error(call(ada, "PUT", note_path(bob), json::object()), 400, "users.note_invalid");
  expect_error(call(ada, "PUT", note_path(bob), {{"content", 7}}), 400, "request.field_invalid");
  expect_error(call(ada, "PUT", "/users/no-such-user/note", {{"content", "x"}}), 404, "users.user_not_found");
  expect_error(call(ada, "GET", "/users/no-such-user/note"), 404, "users.user_not_found");
  // None of the refused writes changed the stored note.
  EXPECT_EQ(ok(ada, "GET", note_path(bob))["content"], longest);
}

// Each change reaches the two people concerned and nobody else; presence and profile changes
// reach friends only while they are friends.
TEST_F(Friends, EventsReachExactlyThePeopleConcerned) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto cem = user("cem");  // ada's friend, a stranger to bob
  befriend(ada, cem);
  // Hub clients connect after ada and cem become friends, so setup events do not appear in their
  // queues.
  GroupClient as_ada(*http_, ada.token);
  GroupClient as_bob(*http_, bob.token);
  GroupClient as_cem(*http_, cem.token);
  using Names = std::vector<std::string>;

  auto request = send_request(ada, bob);
  // The sender gets only the friendship update; bob gets the update, then a notification, then a
  // counts update; cem gets nothing.
  EXPECT_EQ(as_ada.drain(), Names{"FriendshipUpdated"});
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{
                                     "FriendshipUpdated", {{"friendshipId", request}, {"status", "pending"}, {"userId", ada.id}}}));
  auto notification = as_bob.next("NotificationCreated");
  EXPECT_EQ(notification["type"], "friend_request_received");
  EXPECT_EQ(notification["friendshipId"], request);
  EXPECT_EQ(notification["actor"]["userId"], ada.id);
  EXPECT_EQ(as_bob.drain(), Names{"NotificationCountsUpdated"});
  EXPECT_EQ(as_cem.drain(), Names{});

  // On accept ada also learns bob's presence, online because bob holds a hub connection.
  ok(bob, "POST", "/friends/requests/" + request + "/accept");
  EXPECT_EQ(as_ada.next_event().first, "FriendshipUpdated");
  EXPECT_EQ(as_ada.next_event(), (std::pair<std::string, json>{"FriendPresenceChanged", {{"userId", bob.id}, {"status", "online"}}}));
  EXPECT_EQ(as_ada.next("NotificationCreated")["type"], "friend_request_accepted");
  EXPECT_EQ(as_ada.drain(), Names{"NotificationCountsUpdated"});
  // bob's request notification is withdrawn now that it waits for nothing.
  EXPECT_EQ(as_bob.drain(), (Names{"NotificationCountsUpdated", "FriendshipUpdated", "FriendPresenceChanged"}));
  EXPECT_EQ(ok(bob, "GET", "/notifications/unread-count")["unreadCount"], 0);
  EXPECT_EQ(as_cem.drain(), Names{});

  // A status change reaches a friend as FriendPresenceChanged carrying the new status.
  ok(bob, "PATCH", "/users/me", {{"status", "dnd"}});
  EXPECT_EQ(as_ada.next_event(), (std::pair<std::string, json>{"FriendPresenceChanged", {{"userId", bob.id}, {"status", "dnd"}}}));
  rename(bob, "Bob B.");
  EXPECT_EQ(as_ada.drain(), Names{"UserProfileUpdated"});
  EXPECT_EQ(as_bob.drain(), Names{"UserProfileUpdated"});  // his own other windows
  EXPECT_EQ(as_cem.drain(), Names{});

  // After removal, bob's status and name changes reach nobody.
  ok(ada, "DELETE", "/friends/" + bob.id);
  EXPECT_EQ(as_ada.next_event(), (std::pair<std::string, json>{"FriendshipRemoved", {{"userId", bob.id}}}));
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{"FriendshipRemoved", {{"userId", ada.id}}}));
  ok(bob, "PATCH", "/users/me", {{"status", "idle"}});
  rename(bob, "Bob");
  EXPECT_EQ(as_ada.drain(), Names{});
  EXPECT_EQ(as_cem.drain(), Names{});

  // A withdrawn request takes its notification back.
  auto second = send_request(ada, bob);
  // Queues are cleared so only the events of the withdrawal are counted below.
  as_ada.drain();
  as_bob.drain();
  ok(ada, "DELETE", "/friends/requests/" + second);
  EXPECT_EQ(as_ada.drain(), Names{"FriendshipUpdated"});
  EXPECT_EQ(as_bob.drain(), (Names{"NotificationCountsUpdated", "FriendshipUpdated"}));
  // The withdrawn request leaves bob with no notification.
  EXPECT_TRUE(ok(bob, "GET", "/notifications").empty());
}

TEST_F(Friends, ABlockEndsTheFriendshipAndItsPresenceInBothDirections) {
  auto ada = user("ada");
  auto bob = user("bob");
  befriend(ada, bob);
  GroupClient as_ada(*http_, ada.token);
  GroupClient as_bob(*http_, bob.token);

  // The block answer names the blocked user and when the block was made.
  auto blocked = ok(bob, "POST", "/friends/blocks", {{"targetUserId", ada.id}});
  EXPECT_EQ(blocked["userId"], ada.id);
  EXPECT_TRUE(blocked["blockedAt"].is_string());
  // Each side gets the removal first, then a block update from its own view: ada sees blockedMe
  // true, bob sees blockedByMe true.
  EXPECT_EQ(as_ada.next_event(), (std::pair<std::string, json>{"FriendshipRemoved", {{"userId", bob.id}}}));
  EXPECT_EQ(as_ada.next_event(), (std::pair<std::string, json>{
                                     "UserBlockUpdated", {{"userId", bob.id}, {"blockedByMe", false}, {"blockedMe", true}}}));
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{"FriendshipRemoved", {{"userId", ada.id}}}));
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{
                                     "UserBlockUpdated", {{"userId", ada.id}, {"blockedByMe", true}, {"blockedMe", false}}}));
  // Blocking again changes nothing and tells nobody.
  ok(bob, "POST", "/friends/blocks", {{"targetUserId", ada.id}});
  EXPECT_EQ(as_ada.drain(), std::vector<std::string>{});

  // Requests are refused both ways while the block stands.
  expect_error(call(ada, "POST", "/friends/requests", {{"targetUserId", bob.id}}), 403, "friends.request_blocked");
  expect_error(call(bob, "POST", "/friends/requests", {{"targetUserId", ada.id}}), 403, "friends.request_blocked");
  // ada's status change no longer reaches bob.
  ok(ada, "PATCH", "/users/me", {{"status", "dnd"}});
  EXPECT_EQ(as_bob.drain(), std::vector<std::string>{});
  EXPECT_FALSE(ok(ada, "GET", "/users/" + bob.id + "/profile")["isFriend"].get<bool>());

  ok(bob, "DELETE", "/friends/blocks/" + ada.id);
  // Lifting the block tells ada that blockedMe is false again.
  EXPECT_EQ(as_ada.next("UserBlockUpdated")["blockedMe"], false);
  // Lifting the block does not bring the friendship back.
  EXPECT_TRUE(ok(ada, "GET", "/friends")["friends"].empty());
}

// The paths other features add (direct messages, conversation calls, invites sent as messages)
// ask this one question; it holds both ways and each path answers with its own code.
TEST(BlockedPaths, EachPathIsRefusedInBothDirectionsWithItsOwnCode) {
  TempDir dir;
  // Works on a fresh database directly, without the service; migrate builds the schema before rows
  // are inserted.
  auto db = store::Database::open(dir.path() / "test.db");
  auto session = db->session();
  store::migrate(session);
  for (const auto* id : {"a", "b", "c"}) {
    // The id fills every text column, and only the three user rows matter here.
    session
        .statement("INSERT INTO users (id, username, email, email_key, display_name, password_hash, created_at) "
                   "VALUES (?1, ?1, ?1, ?1, ?1, 'x', '2026-01-01T00:00:00.000Z')")
        .bind(1, id)
        .run();
  }
  // One block row only: a blocks b; c stays unrelated to both.
  session.statement("INSERT INTO user_blocks (blocker_id, blocked_id, created_at) VALUES ('a', 'b', 'now')").run();
  using domain::BlockedPath;
  const std::vector<std::pair<BlockedPath, std::string>> paths = {
      {BlockedPath::friend_request, "friends.request_blocked"},
      {BlockedPath::direct_message, "messages.direct_message_blocked"},
      {BlockedPath::conversation_call, "voice.conversation_call_blocked"},
      {BlockedPath::invite_message, "invites.direct_message_blocked"},
  };
  for (const auto& [path, code] : paths) {
    // Both directions are refused although only a blocked b.
    for (const auto& [from, to] : {std::pair{"a", "b"}, std::pair{"b", "a"}}) {
      SCOPED_TRACE(code + " " + from + "->" + to);
      try {
        // Reaching the next line means no ApiError was thrown, which fails the row.
        domain::require_not_blocked(session, from, to, path);
        ADD_FAILURE() << "not refused";
      } catch (const http::ApiError& error) {
        EXPECT_EQ(error.status(), 403);
        EXPECT_EQ(error.code(), code);
      }
    }
    // A block touches only its own pair: a to c and c to b pass.
    EXPECT_NO_THROW(domain::require_not_blocked(session, "a", "c", path));
    EXPECT_NO_THROW(domain::require_not_blocked(session, "c", "b", path));
  }
}

}  // namespace
}  // namespace quorvel::testing
