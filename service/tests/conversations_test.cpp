// Direct and group conversations against the service on loopback with the realtime hub live:
// who may reach which route, paging while others write, live events for members only (also
// for one added later), and bad input that must leave nothing behind.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/hub_client.hpp"
#include "support/servers.hpp"

namespace quorvel::testing {
namespace {

using nlohmann::json;
using Names = std::vector<std::string>;

// Fixture for conversation tests on top of ServerDomainTest, whose user, ok, call, expect_error
// and http_ members carry every request here; ok's answer is indexed as parsed JSON and call's
// answer is checked by status.
class Conversations : public ServerDomainTest {
 protected:
  Conversations() : ServerDomainTest(false) {}

  // The friendshipId comes only from a's request, so b's accept must follow it; b, the receiver,
  // is the one who accepts.
  void befriend(const TestUser& a, const TestUser& b) {
    auto id = ok(a, "POST", "/friends/requests", {{"targetUserId", b.id}})["friendshipId"].get<std::string>();
    ok(b, "POST", "/friends/requests/" + id + "/accept");
  }

  // Addressed by b's id; a later test shows either side opening it gets the same conversation id
  // back.
  std::string direct(const TestUser& a, const TestUser& b) {
    return ok(a, "POST", "/conversations/direct/" + b.id)["id"].get<std::string>();
  }

  // An empty name leaves "name" out of the body entirely instead of sending an empty string.
  std::string group(const TestUser& owner, const std::vector<TestUser>& members, const std::string& name = "") {
    json ids = json::array();
    for (const auto& m : members) ids.push_back(m.id);
    json body = {{"memberUserIds", ids}};
    if (!name.empty()) body["name"] = name;
    return ok(owner, "POST", "/conversations/group", body)["id"].get<std::string>();
  }

  // Returns the created message, whose "id" the paging test collects in send order.
  json send(const TestUser& who, const std::string& conversation, const std::string& content) {
    return ok(who, "POST", "/conversations/" + conversation + "/messages", {{"content", content}});
  }

  // Reads one page of up to 100; no test here stores more than 100 messages in one conversation,
  // so this counts them all.
  std::size_t stored_messages(const TestUser& who, const std::string& conversation) {
    return ok(who, "GET", "/conversations/" + conversation + "/messages?limit=100")["messages"].size();
  }
};

// One row of the membership table: a route, the status a member gets, and the code an outsider
// gets with 404.
struct RouteCase {
  const char* method;
  const char* path;  // {c} is the conversation id
  json body;
  int member_status;  // what a member gets (voice without LiveKit here: 503)
  // The area prefix differs: conversation routes answer with conversations.*, voice routes with
  // voice.*.
  const char* outsider_code;
};

// Replaces the first "{c}" only, and each path holds at most one; for example
// "/conversations/{c}/messages" with id "x" becomes "/conversations/x/messages".
std::string fill(std::string path, const std::string& id) {
  auto at = path.find("{c}");
  if (at != std::string::npos) path.replace(at, 3, id);
  return path;
}

TEST_F(Conversations, EveryRouteAndHubJoinIsForMembersOnly) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto cem = user("cem");  // outsider
  // dan is ada's friend but outside the group, so the members row below can add him.
  auto dan = user("dan");
  befriend(ada, bob);
  befriend(ada, dan);
  auto id = group(ada, {bob}, "Crew");
  // The rows share one group and run in order, so the PATCH row renames it to "Crew 2" and the
  // members row adds dan; checks after the loop rely on both.
  const std::vector<RouteCase> routes = {
      {"GET", "/conversations/{c}", nullptr, 200, "conversations.conversation_not_found"},
      {"PATCH", "/conversations/{c}", {{"name", "Crew 2"}}, 200, "conversations.conversation_not_found"},
      {"POST", "/conversations/{c}/members", {{"userIds", {dan.id}}}, 200, "conversations.conversation_not_found"},
      {"GET", "/conversations/{c}/messages", nullptr, 200, "conversations.conversation_not_found"},
      {"POST", "/conversations/{c}/messages", {{"content", "hi"}}, 201, "conversations.conversation_not_found"},
      {"POST", "/conversations/{c}/voice/join", nullptr, 503, "voice.conversation_not_found"},
      {"POST", "/conversations/{c}/voice/leave", nullptr, 204, "voice.conversation_not_found"},
      {"GET", "/conversations/{c}/voice/participants", nullptr, 200, "voice.conversation_not_found"},
      {"POST", "/conversations/{c}/voice/ping", nullptr, 204, "voice.conversation_not_found"},
  };
  for (const auto& route : routes) {
    SCOPED_TRACE(std::string(route.method) + " " + route.path);
    // cem, never a member, gets the same 404 and code for the real id as for an id no conversation
    // has, so the answer does not tell him the conversation exists.
    expect_error(call(cem, route.method, fill(route.path, id), route.body), 404, route.outsider_code);
    // The same answer for an id that does not exist at all: outsiders learn nothing.
    expect_error(call(cem, route.method, fill(route.path, "00000000-0000-4000-8000-000000000000"), route.body), 404,
                 route.outsider_code);
    // Only the member's status is compared here, not the body.
    EXPECT_EQ(call(ada, route.method, fill(route.path, id), route.body).status, route.member_status);
  }
  // Only the group's owner renames it or adds people.
  expect_error(call(bob, "PATCH", "/conversations/" + id, {{"name", "Mine"}}), 403, "messages.operation_forbidden");
  // bob is a member, so he gets 403 with a messages code rather than the 404 outsiders get; only
  // ada, the owner, may rename or add.
  expect_error(call(bob, "POST", "/conversations/" + id + "/members", {{"userIds", {cem.id}}}), 403,
               "messages.operation_forbidden");
  // Still the name from the PATCH row, since bob's rename was refused.
  EXPECT_EQ(ok(ada, "GET", "/conversations/" + id)["name"], "Crew 2");

  // Hub connections per user; invoke reports whether the hub let the call through.
  GroupClient as_bob(*http_, bob.token);
  GroupClient as_cem(*http_, cem.token);
  GroupClient as_dan(*http_, dan.token);  // added by the members route above
  EXPECT_TRUE(as_bob.invoke("JoinConversation", id));
  // dan may join only because the members row in the loop added him.
  EXPECT_TRUE(as_dan.invoke("JoinConversation", id));
  // cem is refused both the join and a typing signal for a conversation he is not in.
  EXPECT_FALSE(as_cem.invoke("JoinConversation", id));
  EXPECT_FALSE(as_cem.invoke("StartConversationTyping", id));
}

TEST_F(Conversations, BlocksAndTheDirectMessagePolicyDecideWhoMayWriteAndCall) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto cem = user("cem");
  auto eda = user("eda");
  befriend(ada, bob);
  befriend(ada, eda);
  // ada and bob are friends, so this direct line opens under any policy.
  auto line = direct(ada, bob);
  EXPECT_EQ(direct(bob, ada), line) << "one direct conversation per pair, whoever opens it";
  // The one stored message; the count after the refused sends must still be 1.
  send(ada, line, "before the block");

  // Not friends, but strangers are welcome by default.
  auto stranger = direct(cem, bob);
  // cem and bob are not friends, yet bob has not changed his policy, so the line opens and the
  // send succeeds.
  send(cem, stranger, "hello from a stranger");

  // With eda's policy off, a non-friend cannot open a line to her, while ada, her friend, still
  // can.
  ok(eda, "PATCH", "/users/me", {{"allowDirectMessagesFromNonFriends", false}});
  expect_error(call(cem, "POST", "/conversations/direct/" + eda.id), 403, "messages.direct_message_blocked");
  direct(ada, eda);  // friends still may

  // bob blocks ada; the loop checks the blocker is refused as well as the blocked, for messages
  // and both voice routes.
  ok(bob, "POST", "/friends/blocks", {{"targetUserId", ada.id}});
  for (const auto* who : {&ada, &bob}) {
    SCOPED_TRACE(who->name);
    expect_error(call(*who, "POST", "/conversations/" + line + "/messages", {{"content", "after"}}), 403,
                 "messages.direct_message_blocked");
    expect_error(call(*who, "POST", "/conversations/" + line + "/voice/ping"), 403, "voice.conversation_call_blocked");
    expect_error(call(*who, "POST", "/conversations/" + line + "/voice/join"), 403, "voice.conversation_call_blocked");
  }
  // Opening the line again is refused too, with the messages code rather than returning the
  // existing id.
  expect_error(call(ada, "POST", "/conversations/direct/" + bob.id), 403, "messages.direct_message_blocked");
  // The history stays readable and holds nothing from the refused sends.
  EXPECT_EQ(stored_messages(ada, line), 1u);

  // A policy turned off later closes existing lines from non-friends too.
  ok(bob, "PATCH", "/users/me", {{"allowDirectMessagesFromNonFriends", false}});
  // The line cem opened earlier is refused once bob turns the policy off.
  expect_error(call(cem, "POST", "/conversations/" + stranger + "/messages", {{"content", "again"}}), 403,
               "messages.direct_message_blocked");
}

TEST_F(Conversations, GroupsAddPeopleRenameAndDirectLinesBecomeNewGroups) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto cem = user("cem");
  auto dan = user("dan");
  befriend(ada, bob);
  befriend(ada, cem);
  auto line = direct(ada, bob);
  send(ada, line, "just us");
  // Adding someone to a direct conversation creates a separate group rather than changing the
  // pair's line; the given name is trimmed, so "  Trio " is stored as "Trio".
  auto grown = ok(ada, "POST", "/conversations/" + line + "/members", {{"userIds", {cem.id}}, {"name", "  Trio "}});
  EXPECT_NE(grown["id"], line);
  EXPECT_EQ(grown["type"], "group");
  EXPECT_EQ(grown["name"], "Trio");
  // Three members: the pair and cem, with ada, who made the group, first and marked owner.
  ASSERT_EQ(grown["members"].size(), 3u);
  EXPECT_EQ(grown["members"][0]["userId"], ada.id);
  EXPECT_TRUE(grown["members"][0]["isOwner"].get<bool>());
  EXPECT_EQ(ok(ada, "GET", "/conversations/" + line)["type"], "direct") << "the pair keeps its own line";

  // Friends only, each once.
  expect_error(call(ada, "POST", "/conversations/group", {{"memberUserIds", {dan.id}}}), 403, "conversations.member_not_friend");
  // bob is already in the new group, so naming him again is 400 members_invalid.
  expect_error(call(ada, "POST", "/conversations/" + grown["id"].get<std::string>() + "/members", {{"userIds", {bob.id}}}), 400,
               "conversations.members_invalid");

  // The friend record and the profile name the direct conversation.
  auto friends = ok(bob, "GET", "/friends")["friends"];
  // ada is bob's only friend, so one entry, carrying the id of their direct line.
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_EQ(friends[0]["directConversationId"], line);
  EXPECT_EQ(ok(ada, "GET", "/users/" + bob.id + "/profile")["directConversationId"], line);

  // The list comes newest activity first, with the last message.
  send(bob, line, "latest");
  // ada sees two conversations: the line, moved first by bob's "latest", and the new group, which
  // has no messages and so a null lastMessage.
  auto list = ok(ada, "GET", "/conversations");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], line);
  EXPECT_EQ(list[0]["lastMessage"]["content"], "latest");
  EXPECT_TRUE(list[1]["lastMessage"].is_null());

  // Messages notify the other members; opening the conversation marks them read.
  auto unread_here = [&] {
    int count = 0;
    auto center = ok(ada, "GET", "/notifications");
    // Accepts the notifications answer either as a bare array or wrapped under "notifications".
    for (const auto& n : center.is_array() ? center : center["notifications"]) {
      // Counts only unread message notifications for this line, ignoring friend-request and other
      // types.
      if (n["type"] == "conversation_message_received" && n["conversationId"] == line && !n["isRead"].get<bool>()) ++count;
    }
    return count;
  };
  // One unread notification, from bob's "latest"; ada's own "just us" does not notify her.
  EXPECT_EQ(unread_here(), 1);
  // Marks read by conversation, without naming each notification.
  ok(ada, "POST", "/notifications/read", {{"conversationId", line}});
  EXPECT_EQ(unread_here(), 0);

  // Strangers who talked and then become friends learn which conversation is theirs.
  auto before = direct(ada, dan);
  // Connected before the friendship changes so the updates it causes are captured.
  GroupClient as_ada(*http_, ada.token);
  // dan sends and ada accepts, so ada may first see a "pending" update from the request; the next
  // line skips it once.
  befriend(dan, ada);
  auto update = as_ada.next("FriendshipUpdated");
  if (update["status"] == "pending") update = as_ada.next("FriendshipUpdated");
  EXPECT_EQ(update["status"], "accepted");
  // The accepted update carries the id of the direct line ada opened to dan while they were
  // strangers.
  EXPECT_EQ(update["directConversationId"], before);
}

TEST_F(Conversations, PagesNeitherSkipNorRepeatWhileMessagesArrive) {
  auto ada = user("ada");
  auto bob = user("bob");
  befriend(ada, bob);
  auto id = direct(ada, bob);
  std::vector<std::string> sent;
  // ada's 60 messages, ids kept in send order for the last check.
  for (int i = 0; i < 60; ++i) sent.push_back(send(ada, id, "old " + std::to_string(i))["id"]);

  // bob writes 40 more while ada pages, so new messages arrive between page requests.
  std::thread writer([&] {
    for (int i = 0; i < 40; ++i) send(bob, id, "new " + std::to_string(i));
  });
  std::vector<std::string> paged;  // newest first
  std::string before;
  // The guard caps the loop at 20 pages; with 7 per page and at most 100 messages, 15 pages are
  // enough to reach the end.
  for (int guard = 0; guard < 20; ++guard) {
    auto page = ok(ada, "GET", "/conversations/" + id + "/messages?limit=7" + (before.empty() ? "" : "&before=" + before));
    auto& messages = page["messages"];
    // Each page is appended in reverse so paged stays newest first across pages.
    for (auto m = messages.rbegin(); m != messages.rend(); ++m) paged.push_back((*m)["id"]);
    if (!page["hasMore"].get<bool>()) break;
    // The next page is asked for as older than the oldest id seen, so messages inserted meanwhile,
    // which are newer, neither shift nor repeat older pages.
    before = page["oldestId"].get<std::string>();
  }
  // Joined before reading the full history, so all 100 messages are stored.
  writer.join();
  std::set<std::string> unique(paged.begin(), paged.end());
  EXPECT_EQ(unique.size(), paged.size()) << "a message came twice";
  // Everything older than the first page's newest message came, in history order.
  auto all = ok(ada, "GET", "/conversations/" + id + "/messages?limit=100")["messages"];
  std::vector<std::string> history;
  for (const auto& m : all) history.push_back(m["id"]);
  // 60 from ada plus 40 from bob makes exactly 100, returned in one page by limit=100.
  ASSERT_EQ(history.size(), 100u);
  auto newest = std::find(history.begin(), history.end(), paged.front());
  ASSERT_NE(newest, history.end());
  // history runs oldest first, so everything up to and including the first page's newest message,
  // reversed, is what paging must have produced; messages bob wrote after that first page are
  // excluded.
  std::vector<std::string> expected(history.begin(), newest + 1);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(paged, expected);
  // bob's writes start only after ada's 60, so ada's messages fill the first 60 places in send
  // order.
  EXPECT_EQ(std::vector<std::string>(history.begin(), history.begin() + 60), sent);
}

TEST_F(Conversations, EventsReachMembersOnlyAndAMemberAddedLaterFromThenOn) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto cem = user("cem");
  auto eve = user("eve");  // never a member
  befriend(ada, bob);
  befriend(ada, cem);
  auto id = group(ada, {bob});
  GroupClient as_bob(*http_, bob.token);
  GroupClient as_cem(*http_, cem.token);
  GroupClient as_eve(*http_, eve.token);
  ASSERT_TRUE(as_bob.invoke("JoinConversation", id));
  // cem is not a member yet, so the hub refuses his join.
  EXPECT_FALSE(as_cem.invoke("JoinConversation", id));

  send(ada, id, "before cem");
  EXPECT_EQ(as_bob.next("ConversationMessageCreated")["content"], "before cem");
  // drain returns the names of events received so far; cem got none, not even the message bob saw.
  EXPECT_EQ(as_cem.drain(), Names{});

  ok(ada, "POST", "/conversations/" + id + "/members", {{"userIds", {cem.id}}});
  // Being added reaches cem as ConversationUpdated; he must still join the hub group himself
  // before message events reach him.
  EXPECT_EQ(as_cem.next("ConversationUpdated")["conversationId"], id);
  ASSERT_TRUE(as_cem.invoke("JoinConversation", id));
  // The history is theirs to read now, including what came before.
  EXPECT_EQ(stored_messages(cem, id), 1u);

  // After the join both members get the new message, and bob's typing signal reaches cem with
  // bob's id.
  send(ada, id, "after cem");
  EXPECT_EQ(as_cem.next("ConversationMessageCreated")["content"], "after cem");
  EXPECT_EQ(as_bob.next("ConversationMessageCreated")["content"], "after cem");
  ASSERT_TRUE(as_bob.invoke("StartConversationTyping", id));
  auto typing = as_cem.next("ConversationTypingStarted");
  EXPECT_EQ(typing["conversationId"], id);
  EXPECT_EQ(typing["userId"], bob.id);

  // A voice ping by bob reaches cem with bob as the actor.
  ok(bob, "POST", "/conversations/" + id + "/voice/ping");
  auto ring = as_cem.next("ConversationVoicePingReceived");
  EXPECT_EQ(ring["actorUserId"], bob.id);
  EXPECT_EQ(ring["conversationId"], id);

  // eve never joined and got no event during the whole test.
  EXPECT_EQ(as_eve.drain(), Names{});
}

TEST_F(Conversations, BadInputGetsAClearErrorAndStoresNothing) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto cem = user("cem");
  befriend(ada, bob);
  auto id = direct(ada, bob);
  // An id no user, conversation or message has.
  const std::string missing = "00000000-0000-4000-8000-000000000000";
  struct Case {
    const char* what;
    std::string method;
    std::string path;
    json body;
    int status;
    const char* code;
  };
  // Every case runs as ada and must fail; the checks after the loop confirm nothing was stored.
  const std::vector<Case> cases = {
      {"oversized content", "POST", "/conversations/" + id + "/messages", {{"content", std::string(4001, 'x')}}, 400,
       "messages.content_invalid"},
      {"blank content", "POST", "/conversations/" + id + "/messages", {{"content", "  \n "}}, 400, "messages.content_required"},
      {"content not text", "POST", "/conversations/" + id + "/messages", {{"content", 5}}, 400, "request.field_invalid"},
      {"preview of a script address", "POST", "/conversations/" + id + "/messages",
       {{"content", "see"}, {"linkPreview", {{"url", "javascript:alert(1)"}}}}, 400, "messages.request_invalid"},
      {"unknown cursor", "GET", "/conversations/" + id + "/messages?before=" + missing, nullptr, 404, "messages.message_not_found"},
      {"cursor not a count", "GET", "/conversations/" + id + "/messages?limit=ten", nullptr, 400, "messages.request_invalid"},
      {"unknown person", "POST", "/conversations/direct/" + missing, nullptr, 404, "users.user_not_found"},
      {"oneself", "POST", "/conversations/direct/" + ada.id, nullptr, 400, "conversations.members_invalid"},
      {"member who does not exist", "POST", "/conversations/group", {{"memberUserIds", {bob.id, missing}}}, 404,
       "users.user_not_found"},
      {"member not a friend", "POST", "/conversations/group", {{"memberUserIds", {cem.id}}}, 403, "conversations.member_not_friend"},
      {"nobody named", "POST", "/conversations/group", {{"memberUserIds", json::array()}}, 400, "conversations.members_invalid"},
      {"members not a list", "POST", "/conversations/group", {{"memberUserIds", bob.id}}, 400, "request.field_invalid"},
      {"member ids not text", "POST", "/conversations/group", {{"memberUserIds", {1, 2}}}, 400, "conversations.members_invalid"},
      {"name too long", "POST", "/conversations/group", {{"memberUserIds", {bob.id}}, {"name", std::string(65, 'n')}}, 400,
       "conversations.name_too_long"},
      {"renaming a direct line", "PATCH", "/conversations/" + id, {{"name", "Us"}}, 400, "conversations.request_invalid"},
      {"someone else's conversation", "POST", "/conversations/" + direct(bob, cem) + "/messages", {{"content", "hi"}}, 404,
       "conversations.conversation_not_found"},
  };
  // Cases like direct(bob, cem) ran while the vector was built, so that conversation exists before
  // any case runs but does not count in ada's list.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_error(call(ada, c.method, c.path, c.body), c.status, c.code);
  }
  // Nothing from the refused sends was stored, and the group cases created no conversation: ada
  // still has only her line with bob.
  EXPECT_EQ(stored_messages(ada, id), 0u);
  EXPECT_EQ(ok(ada, "GET", "/conversations").size(), 1u);
}

}  // namespace
}  // namespace quorvel::testing
