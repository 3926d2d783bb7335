// Messages of server text channels against the running service: paging, context windows,
// rights, edits and deletions, hub events, mention notifications, read states and bot commands.
#include <algorithm>
#include <regex>
#include <set>
#include <thread>

#include "domain/messages/bot_commands.hpp"
#include "domain/messages/messages.hpp"
#include "store/database.hpp"
#include "support/hub_client.hpp"
#include "support/servers.hpp"

namespace quorvel::testing {
namespace {

using nlohmann::json;

// Fixture for the message tests. Its helpers wrap the channel and message routes of the running
// service, so each case reads as a sequence of requests made by named test users.
class Messages : public ServerDomainTest {
 protected:
  Messages() : ServerDomainTest(false) {}

  // Creates a text channel as the owner and yields the id field of the response. The name defaults
  // to general, which the mention test expects back as channelName.
  std::string text_channel(const TestUser& owner, const std::string& server_id, const std::string& name = "general") {
    return ok(owner, "POST", "/servers/" + server_id + "/channels", {{"name", name}, {"type", "text"}})["id"];
  }

  // Returns the raw status and body without checking them, so callers can assert on refusals as
  // well as successes.
  HttpResult send(const TestUser& who, const std::string& channel, const json& body) const {
    return call(who, "POST", "/channels/" + channel + "/messages", body);
  }

  // Posts plain text with no reply and no attachments. A status other than 201 is recorded as a
  // failure together with the body, but the test carries on with whatever body came back.
  json post(const TestUser& who, const std::string& channel, const std::string& content) const {
    auto answer = send(who, channel, {{"content", content}, {"replyToMessageId", nullptr}, {"attachments", json::array()}});
    EXPECT_EQ(answer.status, 201) << answer.body;
    return answer.json();
  }

  // The query is appended verbatim, so when one is given it must start with a question mark.
  json page(const TestUser& who, const std::string& channel, const std::string& query = "") const {
    return ok(who, "GET", "/channels/" + channel + "/messages" + query);
  }

  void member_rule(const TestUser& owner, const std::string& server_id, const std::string& channel,
                   const std::vector<json>& overrides) {
    // The whole overrides list goes out in one PUT, so every rule a test needs on a channel is
    // passed in a single call.
    ok(owner, "PUT", "/servers/" + server_id + "/channels/" + channel + "/permissions", {{"overrides", overrides}});
  }

  // An override for one member that denies the named permissions and allows nothing.
  static json deny_member(const TestUser& who, const std::vector<std::string>& permissions) {
    return {{"targetType", "Member"}, {"targetUserId", who.id}, {"denyPermissions", permissions}};
  }

  // Text mutes and time-outs are set by moderation endpoints this service does not offer yet,
  // so the test writes the member's row straight into the service's own database file.
  void restrict_member(const std::string& server_id, const TestUser& who, bool text_muted,
                       const std::optional<std::string>& timed_out_until) {
    // The row is matched by server id and member id, and both restriction columns are written
    // together, so each call sets the mute and the time-out at once.
    auto db = store::Database::open(data_.path() / "quorvel.db");
    auto session = db->session();
    session.statement("UPDATE server_members SET is_text_muted = ?3, timed_out_until = ?4 WHERE server_id = ?1 AND user_id = ?2")
        .bind(1, server_id)
        .bind(2, who.id)
        .bind(3, text_muted)
        .bind(4, timed_out_until)
        .run();
  }

  // Keeps the order of the array, which pages return oldest first.
  static std::vector<std::string> ids(const json& messages) {
    std::vector<std::string> list;
    for (const auto& m : messages) list.push_back(m["id"]);
    return list;
  }
};

// Mention tokens are <@id> for users and <@&id> for roles, where the id is 36 hexadecimal
// characters with dashes. The table checks that only exact tokens count, that repeats collapse to
// one entry, and that an upper-case id comes back in lower case.
TEST(MentionTokens, OnlyExactTokensCount) {
  const std::string user = "0a1b2c3d-0000-4000-8000-00000000000a";
  const std::string role = "0a1b2c3d-0000-4000-8000-00000000000b";
  struct Case {
    const char* label;
    std::string content;
    std::vector<std::string> users;
    std::vector<std::string> roles;
  };
  const Case cases[] = {
      {"user and role", "hi <@" + user + "> and <@&" + role + ">", {user}, {role}},
      {"repeats count once", "<@" + user + "><@" + user + ">", {user}, {}},
      {"35 characters is text", "<@" + user.substr(1) + ">", {}, {}},
      {"37 characters is text", "<@" + user + "0>", {}, {}},
      {"not hexadecimal", "<@" + std::string(35, 'a') + "z>", {}, {}},
      {"unclosed", "<@" + user, {}, {}},
      {"upper case is the same id", "<@" + std::string("0A1B2C3D-0000-4000-8000-00000000000A") + ">", {user}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto found = domain::parse_mentions(c.content);
    EXPECT_EQ(found.user_ids, c.users);
    EXPECT_EQ(found.role_ids, c.roles);
  }
}

// Bob posts 30 messages on another thread while Ada pages backwards with before cursors. The walk
// must equal the start of the final history, up to the newest message of Ada's first page. This
// shows that new arrivals neither shift the older pages nor make a message appear twice.
TEST_F(Messages, PagesNeverSkipOrRepeatAMessageWhileOthersArrive) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto server = server_with(ada, {bob});
  auto channel = text_channel(ada, server);
  // If nothing concurrent lands before the first page, the 45 messages make six pages of seven and
  // a last page of three.
  for (int i = 0; i < 45; ++i) post(ada, channel, "before " + std::to_string(i));

  // Bob keeps writing while Ada walks back through the history seven at a time.
  std::thread writer([&] {
    for (int i = 0; i < 30; ++i) post(bob, channel, "during " + std::to_string(i));
  });
  std::vector<std::string> walked;
  auto first = page(ada, channel, "?limit=7");
  // Pages list messages oldest first, so the last entry of the first page is the newest message at
  // the moment of that request.
  auto newest_at_start = first["messages"].back()["id"].get<std::string>();
  walked = ids(first["messages"]);
  // oldestId names the page's first message. Passing it as before asks only for older messages, so
  // whatever Bob adds meanwhile cannot enter the walk.
  auto cursor = first["oldestId"];
  bool more = first["hasMore"];
  while (more) {
    auto older = page(ada, channel, "?limit=7&before=" + cursor.get<std::string>());
    ASSERT_LE(older["messages"].size(), 7u);
    auto batch = ids(older["messages"]);
    // Every older page precedes everything gathered so far, so inserting it at the front keeps
    // walked oldest first.
    walked.insert(walked.begin(), batch.begin(), batch.end());
    cursor = older["oldestId"];
    more = older["hasMore"];
  }
  // Joining before the full read makes sure all of Bob's messages are stored, giving the 45 + 30 =
  // 75 checked below.
  writer.join();

  // The whole history afterwards, oldest first: what was walked is exactly its beginning, up
  // to the newest message of the first page.
  std::vector<std::string> all;
  json cursor_all = nullptr;
  do {
    // The first request has no cursor; each later one continues from the previous oldestId.
    auto chunk = page(ada, channel, cursor_all.is_null() ? "?limit=100" : "?limit=100&before=" + cursor_all.get<std::string>());
    auto batch = ids(chunk["messages"]);
    all.insert(all.begin(), batch.begin(), batch.end());
    // When hasMore is false the cursor is reset to null, which ends the loop.
    cursor_all = chunk["hasMore"].get<bool>() ? chunk["oldestId"] : json(nullptr);
  } while (!cursor_all.is_null());
  ASSERT_EQ(all.size(), 75u);
  auto end = std::find(all.begin(), all.end(), newest_at_start);
  ASSERT_NE(end, all.end());
  // The range runs to end + 1 so that it includes newest_at_start itself.
  EXPECT_EQ(walked, std::vector<std::string>(all.begin(), end + 1));
  // A set the same size as the list means no id appears twice.
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
}

// A limit of 0 is raised to one message rather than refused, and a limit too large for a 64-bit
// integer still returns the full history instead of an error. A non-numeric limit gets 400, and a
// before id that matches no message gets 404.
TEST_F(Messages, PageSizesAreClampedAndCursorsChecked) {
  auto ada = user("ada");
  auto server = server_with(ada, {});
  auto channel = text_channel(ada, server);
  for (int i = 0; i < 3; ++i) post(ada, channel, "m" + std::to_string(i));
  EXPECT_EQ(page(ada, channel)["messages"].size(), 3u);
  // Clamped up to one, the page holds the newest message, m2, and reports that older ones remain.
  auto one = page(ada, channel, "?limit=0");
  EXPECT_EQ(one["messages"].size(), 1u);
  EXPECT_EQ(one["messages"][0]["content"], "m2");
  EXPECT_TRUE(one["hasMore"]);
  EXPECT_EQ(page(ada, channel, "?limit=99999999999999999999")["messages"].size(), 3u);
  expect_error(call(ada, "GET", "/channels/" + channel + "/messages?limit=ten"), 400, "messages.request_invalid");
  expect_error(call(ada, "GET", "/channels/" + channel + "/messages?before=nope"), 404, "messages.message_not_found");
  // Before m2 with limit 2 returns m0 and m1. oldestId is therefore m0, and hasMore is false
  // because nothing older exists.
  auto empty = page(ada, channel, "?before=" + one["messages"][0]["id"].get<std::string>() + "&limit=2");
  EXPECT_EQ(empty["oldestId"], empty["messages"][0]["id"]);
  EXPECT_FALSE(empty["hasMore"]);
}

// Context windows around a message: before and after count the messages taken on each side,
// clipped at the channel's ends. hasOlder tells whether anything lies beyond the window's oldest
// edge.
TEST_F(Messages, ContextWindowsAtTheEdgesOfAChannel) {
  auto ada = user("ada");
  auto server = server_with(ada, {});
  auto channel = text_channel(ada, server);
  std::vector<std::string> sent;
  for (int i = 0; i < 10; ++i) sent.push_back(post(ada, channel, "m" + std::to_string(i))["id"]);
  auto context = [&](const std::string& id, const std::string& query) {
    return ok(ada, "GET", "/channels/" + channel + "/messages/" + id + "/context" + query);
  };
  // The window is inclusive at both ends, so window(0, 3) holds sent[0] to sent[3], four ids.
  auto window = [&](int from, int to) { return std::vector<std::string>(sent.begin() + from, sent.begin() + to + 1); };

  // At the first message nothing is older, so the window is that message plus three newer ones.
  auto at_start = context(sent[0], "?before=3&after=3");
  EXPECT_EQ(ids(at_start["messages"]), window(0, 3));
  EXPECT_FALSE(at_start["hasOlder"]);
  EXPECT_EQ(at_start["messageId"], sent[0]);

  // At the last message the window holds three older messages plus itself, m6 to m9, while m0 to
  // m5 remain older.
  auto at_end = context(sent[9], "?before=3&after=3");
  EXPECT_EQ(ids(at_end["messages"]), window(6, 9));
  EXPECT_TRUE(at_end["hasOlder"]);

  // Without a query the window around m5 covers all ten messages, so the defaults reach at least
  // five back and four forward.
  auto defaults = context(sent[5], "");
  EXPECT_EQ(ids(defaults["messages"]), window(0, 9));
  EXPECT_FALSE(defaults["hasOlder"]);

  expect_error(call(ada, "GET", "/channels/" + channel + "/messages/missing/context"), 404, "messages.message_not_found");
  ok(ada, "DELETE", "/channels/" + channel + "/messages/" + sent[4]);
  expect_error(call(ada, "GET", "/channels/" + channel + "/messages/" + sent[4] + "/context"), 404, "messages.message_not_found");
  // With m4 deleted, the two older neighbours of m5 are m2 and m3, so deleted messages are skipped
  // rather than counted.
  EXPECT_EQ(ids(context(sent[5], "?before=2&after=0")["messages"]), (std::vector<std::string>{sent[2], sent[3], sent[5]}));
}

// A table of who may read, send, edit and delete in one channel. Denials come from member
// overrides, the moderator role's ManageMessages, and mutes and time-outs written to the database.
// The cases run in order and some depend on earlier ones: the context case needs adas before the
// moderator deletes it, and the second delete expects 404 because the first one succeeded.
TEST_F(Messages, RightsDecideWhoReadsSendsEditsAndDeletes) {
  auto ada = user("ada");
  auto hidden = user("hidden");
  auto blind = user("blind");
  auto quiet = user("quiet");
  auto muted = user("muted");
  auto timed = user("timed");
  auto served = user("served");
  auto moderator = user("moderator");
  auto outsider = user("outsider");
  auto server = server_with(ada, {hidden, blind, quiet, muted, timed, served, moderator});
  auto channel = text_channel(ada, server);
  member_rule(ada, server, channel,
              {deny_member(hidden, {"ViewChannel"}), deny_member(blind, {"ReadMessageHistory"}),
               deny_member(quiet, {"SendMessages"})});
  give_roles(ada, server, moderator, {create_role(ada, server, "mods", {"ManageMessages"})});
  // A text mute with no time-out. The next two rows set a time-out that ends far in the future and
  // one that ended long ago.
  restrict_member(server, muted, true, std::nullopt);
  restrict_member(server, timed, false, "2999-01-01T00:00:00.000Z");
  restrict_member(server, served, false, "2000-01-01T00:00:00.000Z");
  auto adas = post(ada, channel, "by ada")["id"].get<std::string>();
  auto base = "/channels/" + channel;
  auto message = json{{"content", "hello"}, {"attachments", json::array()}};
  auto command = json{{"commandId", "00000000-0000-4000-8000-0000000c0002"}, {"rawInput", "/flip"}};

  struct Case {
    const char* label;
    const TestUser* who;
    const char* method;
    std::string path;
    json body;
    int status;
    const char* code;
  };
  // A member denied ViewChannel gets the same 404 as a non-member, so a hidden channel looks
  // absent. Members missing only ReadMessageHistory or only SendMessages get 403 and keep the
  // other right.
  const Case cases[] = {
      {"outsider reads", &outsider, "GET", base + "/messages", nullptr, 404, "channels.channel_not_found"},
      {"no ViewChannel reads", &hidden, "GET", base + "/messages", nullptr, 404, "channels.channel_not_found"},
      {"no ViewChannel sends", &hidden, "POST", base + "/messages", message, 404, "channels.channel_not_found"},
      {"no ReadMessageHistory reads", &blind, "GET", base + "/messages", nullptr, 403, "messages.operation_forbidden"},
      {"no ReadMessageHistory opens a context", &blind, "GET", base + "/messages/" + adas + "/context", nullptr, 403,
       "messages.operation_forbidden"},
      {"no ReadMessageHistory still sends", &blind, "POST", base + "/messages", message, 201, ""},
      {"no SendMessages sends", &quiet, "POST", base + "/messages", message, 403, "messages.operation_forbidden"},
      {"no SendMessages runs a command", &quiet, "POST", base + "/interactions/commands", command, 403,
       "messages.operation_forbidden"},
      {"no SendMessages still reads", &quiet, "GET", base + "/messages", nullptr, 200, ""},
      {"text-muted sends", &muted, "POST", base + "/messages", message, 403, "messages.send_blocked"},
      {"text-muted runs a command", &muted, "POST", base + "/interactions/commands", command, 403, "messages.send_blocked"},
      {"text-muted reads", &muted, "GET", base + "/messages", nullptr, 200, ""},
      {"timed out sends", &timed, "POST", base + "/messages", message, 403, "messages.send_blocked"},
      {"a time-out that ended", &served, "POST", base + "/messages", message, 201, ""},
      {"edit someone else's", &served, "PATCH", base + "/messages/" + adas, {{"content", "mine now"}}, 403,
       "messages.operation_forbidden"},
      {"delete someone else's", &served, "DELETE", base + "/messages/" + adas, nullptr, 403, "messages.operation_forbidden"},
      {"delete someone else's with ManageMessages", &moderator, "DELETE", base + "/messages/" + adas, nullptr, 204, ""},
      {"delete it again", &moderator, "DELETE", base + "/messages/" + adas, nullptr, 404, "messages.message_not_found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto answer = call(*c.who, c.method, c.path, c.body);
    // An empty code marks an expected success, for which only the status is compared.
    if (*c.code) {
      expect_error(answer, c.status, c.code);
    } else {
      EXPECT_EQ(answer.status, c.status) << answer.body;
    }
  }
}

// Each refused send gets its own status and error code. Afterwards only the single accepted send
// remains in the channel.
TEST_F(Messages, BadInputGetsItsOwnError) {
  auto ada = user("ada");
  auto server = server_with(ada, {});
  auto channel = text_channel(ada, server);
  auto voice = ok(ada, "POST", "/servers/" + server + "/channels", {{"name", "talk"}, {"type", "voice"}})["id"];
  auto gone = post(ada, channel, "soon gone")["id"].get<std::string>();
  // The message is deleted before the table runs, so the reply case can target a message that no
  // longer exists.
  ok(ada, "DELETE", "/channels/" + channel + "/messages/" + gone);
  std::string longest;
  // ğ takes two bytes in UTF-8, so the accepted longest content is twice kMaxMessageLength bytes
  // long. The limit therefore counts characters, not bytes, and one extra x tips the content over
  // it.
  for (std::size_t i = 0; i < domain::kMaxMessageLength; ++i) longest += "ğ";

  struct Case {
    const char* label;
    json body;
    int status;
    const char* code;
  };
  const Case cases[] = {
      {"no content", {{"content", ""}, {"attachments", json::array()}}, 400, "messages.content_required"},
      {"blank content", {{"content", " \n\t "}}, 400, "messages.content_required"},
      {"content too long", {{"content", longest + "x"}}, 400, "messages.content_invalid"},
      {"content of the longest length", {{"content", longest}}, 201, ""},
      {"content of the wrong type", {{"content", 5}}, 400, "request.field_invalid"},
      {"attachments without upload", {{"content", "x"}, {"attachments", {{{"objectKey", "k"}, {"fileName", "a.txt"}}}}}, 400,
       "messages.attachment_upload_invalid"},
      {"reply to nothing", {{"content", "x"}, {"replyToMessageId", "missing"}}, 404, "messages.reply_target_not_found"},
      {"reply to a deleted message", {{"content", "x"}, {"replyToMessageId", gone}}, 404, "messages.reply_target_not_found"},
      {"preview of a script address", {{"content", "x"}, {"linkPreview", {{"url", "javascript:alert(1)"}}}}, 400,
       "messages.request_invalid"},
      {"preview that is not an object", {{"content", "x"}, {"linkPreview", "https://a.example"}}, 400,
       "messages.request_invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto answer = send(ada, channel, c.body);
    if (*c.code) {
      expect_error(answer, c.status, c.code);
    } else {
      EXPECT_EQ(answer.status, c.status) << answer.body.substr(0, 200);
    }
  }
  // Sends hand-written bytes as the body, which the json helpers cannot produce; only the status
  // is checked.
  auto raw = http_->request("POST", "/api/channels/" + channel + "/messages", "{\"content\":\"\xff\xfe\"}",
                            {{"Authorization", "Bearer " + ada.token}, {"Content-Type", "application/json"}});
  EXPECT_EQ(raw.status, 400) << raw.body;
  // The voice channel exists but does not take text messages.
  expect_error(send(ada, voice, {{"content", "x"}}), 400, "messages.request_invalid");
  expect_error(send(ada, "no-such-channel", {{"content", "x"}}), 404, "channels.channel_not_found");
  // Nothing of the refused sends was stored.
  EXPECT_EQ(page(ada, channel)["messages"].size(), 1u);
}

// A reply embeds a copy of its target's id and content, and that copy follows later edits. Once
// the target is deleted the reply stays, marked isDeleted with empty content.
TEST_F(Messages, EditsAndDeletionsShowInPagesAndReplies) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto server = server_with(ada, {bob});
  auto channel = text_channel(ada, server);
  auto original = post(ada, channel, "first draft");
  auto id = original["id"].get<std::string>();
  EXPECT_TRUE(original["editedAt"].is_null());
  // description and imageUrl are null, and the preview must come back unchanged.
  auto preview = json{{"url", "https://example.org/a"}, {"title", "A"}, {"description", nullptr}, {"siteName", "Example"},
                      {"imageUrl", nullptr}};
  auto reply = send(bob, channel, {{"content", "answer"}, {"replyToMessageId", id}, {"linkPreview", preview}}).json();
  EXPECT_EQ(reply["replyTo"]["id"], id);
  EXPECT_EQ(reply["replyTo"]["content"], "first draft");
  EXPECT_EQ(reply["linkPreview"], preview);
  EXPECT_EQ(reply["authorUsername"], "bob");

  // Edits are trimmed the same way as new messages, so the stored content is final, and editedAt
  // becomes a timestamp string.
  auto edited = ok(ada, "PATCH", "/channels/" + channel + "/messages/" + id, {{"content", "  final  "}});
  EXPECT_EQ(edited["content"], "final");
  EXPECT_TRUE(edited["editedAt"].is_string());
  // Index 1 is Bob's reply, since pages list oldest first, and its replyTo now shows the edited
  // text.
  EXPECT_EQ(page(bob, channel)["messages"][1]["replyTo"]["content"], "final");

  ok(ada, "DELETE", "/channels/" + channel + "/messages/" + id);
  auto after = page(bob, channel)["messages"];
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]["id"], reply["id"]);
  EXPECT_TRUE(after[0]["replyTo"]["isDeleted"]);
  EXPECT_EQ(after[0]["replyTo"]["content"], "");
  // A deleted message can no longer be edited.
  expect_error(call(ada, "PATCH", "/channels/" + channel + "/messages/" + id, {{"content", "back"}}), 404,
               "messages.message_not_found");
}

// Hub clients for Bob and Cyd receive the same JSON that the REST calls return. Bob joins the
// secret channel and sees its create, update and delete events in that order. Cyd is denied
// ViewChannel there, so the first NewMessage Cyd gets must be the open channel's.
TEST_F(Messages, HubEventsReachMembersWhoMaySeeTheChannel) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto cyd = user("cyd");
  auto server = server_with(ada, {bob, cyd});
  auto secret = text_channel(ada, server, "secret");
  auto open = text_channel(ada, server, "open");
  member_rule(ada, server, secret, {deny_member(cyd, {"ViewChannel"})});
  GroupClient as_bob(*http_, bob.token);
  GroupClient as_cyd(*http_, cyd.token);
  ASSERT_TRUE(as_bob.invoke("JoinChannel", secret));

  auto sent = post(ada, secret, "psst");
  EXPECT_EQ(as_bob.next("NewMessage"), sent);
  auto edited = ok(ada, "PATCH", "/channels/" + secret + "/messages/" + sent["id"].get<std::string>(), {{"content", "psst!"}});
  EXPECT_EQ(as_bob.next("MessageUpdated"), edited);
  ok(ada, "DELETE", "/channels/" + secret + "/messages/" + sent["id"].get<std::string>());
  // Deletion events carry only the channel id and the message id.
  EXPECT_EQ(as_bob.next("MessageDeleted"), (json{{"channelId", secret}, {"messageId", sent["id"]}}));

  // Cyd may not see the secret channel: the first message event Cyd gets is the open one.
  auto visible = post(ada, open, "hello all");
  // Had the secret message reached Cyd, it would be the first NewMessage and this check would
  // fail.
  EXPECT_EQ(as_cyd.next("NewMessage"), visible);
  EXPECT_EQ(as_bob.next("NewMessage"), visible);
}

// One message names Bob, Dee (who turned mentions off), the author herself, the mentionable crew
// role held by Cyd, the hushed role held by Bob, and Eve (who cannot view the channel). Bob ends
// up with one notification, and Cyd gets a role_tagged one.
TEST_F(Messages, MentionsNotifyMembersWhoAcceptThem) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto cyd = user("cyd");
  auto dee = user("dee");
  auto eve = user("eve");
  auto server = server_with(ada, {bob, cyd, dee, eve});
  auto channel = text_channel(ada, server);
  member_rule(ada, server, channel, {deny_member(eve, {"ViewChannel"})});
  auto crew = create_role(ada, server, "crew", {});
  // Of the two roles, only crew is made mentionable.
  ok(ada, "PATCH", "/servers/" + server + "/roles/" + crew, {{"mentionable", true}});
  auto quiet_role = create_role(ada, server, "hushed", {});
  give_roles(ada, server, cyd, {crew});
  give_roles(ada, server, bob, {quiet_role});
  // Dee turns off mentions for this server before the message is sent.
  ok(dee, "PUT", "/servers/" + server + "/membership/mentions", {{"mentionsEnabled", false}});
  GroupClient as_bob(*http_, bob.token);
  GroupClient as_cyd(*http_, cyd.token);

  auto sent = post(ada, channel,
                   "hey <@" + bob.id + "> <@" + dee.id + "> <@" + ada.id + "> <@&" + crew + "> <@&" + quiet_role + "><@" +
                       eve.id + ">");
  auto created = as_bob.next("NotificationCreated");
  EXPECT_EQ(created["type"], "user_tagged");
  EXPECT_EQ(created["actor"]["userId"], ada.id);
  EXPECT_EQ(created["channelId"], channel);
  EXPECT_EQ(created["messageId"], sent["id"]);
  EXPECT_EQ(created["serverName"], "Deck");
  EXPECT_EQ(created["channelName"], "general");
  // Each token is replaced in place by @ plus the user or role name, so the last two adjacent
  // tokens become @hushed@eve.
  EXPECT_EQ(created["body"], "hey @bob @dee @ada @crew @hushed@eve");
  EXPECT_FALSE(created["isRead"]);
  // One unread notification in total and one tag in this channel; the REST count routes below must
  // report the same numbers.
  auto counts = json{{"unreadCount", 1}, {"channelTagCounts", {{{"channelId", channel}, {"count", 1}}}}};
  EXPECT_EQ(as_bob.next("NotificationCountsUpdated"), counts);
  // Cyd is reached only through the crew role, hence the type role_tagged.
  EXPECT_EQ(as_cyd.next("NotificationCreated")["type"], "role_tagged");

  EXPECT_EQ(ok(bob, "GET", "/notifications/unread-count"), (json{{"unreadCount", 1}}));
  EXPECT_EQ(ok(bob, "GET", "/notifications/channel-tag-counts"), counts["channelTagCounts"]);
  auto list = ok(bob, "GET", "/notifications");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], created["id"]);
  // Mentions turned off, a channel the member may not see, and the author's own token notify
  // nobody.
  EXPECT_EQ(ok(dee, "GET", "/notifications/unread-count")["unreadCount"], 0);
  EXPECT_EQ(ok(eve, "GET", "/notifications/unread-count")["unreadCount"], 0);
  EXPECT_EQ(ok(ada, "GET", "/notifications/unread-count")["unreadCount"], 0);

  // A reply tells the author of the message replied to.
  send(bob, channel, {{"content", "thanks"}, {"replyToMessageId", sent["id"]}});
  auto replies = ok(ada, "GET", "/notifications");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["type"], "reply_received");

  // Marking read by channel brings Bob's count to 0 and empties the per-channel tag list.
  ok(bob, "POST", "/notifications/read", {{"channelId", channel}});
  EXPECT_EQ(as_bob.next("NotificationCountsUpdated"), (json{{"unreadCount", 0}, {"channelTagCounts", json::array()}}));
  EXPECT_TRUE(ok(bob, "GET", "/notifications")[0]["isRead"]);
  ok(cyd, "POST", "/notifications/read", {{"markAll", true}});
  EXPECT_EQ(ok(cyd, "GET", "/notifications/unread-count")["unreadCount"], 0);
  // Each of these bodies is refused: an empty body, markAll together with channelId, markAll false
  // on its own, and numeric notification ids.
  for (const auto& body : {json::object(), json{{"markAll", true}, {"channelId", channel}}, json{{"markAll", false}},
                           json{{"notificationIds", {1, 2}}}}) {
    SCOPED_TRACE(body.dump());
    expect_error(call(bob, "POST", "/notifications/read", body), 400, "notifications.request_invalid");
  }
}

// Deleting the mentioning message removes Bob's notification entirely, not just its unread mark.
TEST_F(Messages, DeletingAMessageWithdrawsItsNotifications) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto server = server_with(ada, {bob});
  auto channel = text_channel(ada, server);
  auto sent = post(ada, channel, "<@" + bob.id + "> look");
  EXPECT_EQ(ok(bob, "GET", "/notifications/unread-count")["unreadCount"], 1);
  ok(ada, "DELETE", "/channels/" + channel + "/messages/" + sent["id"].get<std::string>());
  EXPECT_EQ(ok(bob, "GET", "/notifications/unread-count")["unreadCount"], 0);
  EXPECT_EQ(ok(bob, "GET", "/notifications"), json::array());
}

// Unread counts per member in one channel: only other members' messages count, the read position
// moves only forward, and deleting an unread message takes it out of the count.
TEST_F(Messages, ReadStatesCountOthersMessagesUntilRead) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto server = server_with(ada, {bob});
  auto channel = text_channel(ada, server);
  // Picks this channel's entry from the server's read states. A missing entry is recorded as a
  // failure and yields a null json.
  auto state = [&](const TestUser& who) {
    for (const auto& s : ok(who, "GET", "/servers/" + server + "/read-states")) {
      if (s["channelId"] == channel) return s;
    }
    ADD_FAILURE() << "no read state for the channel";
    return json();
  };
  EXPECT_EQ(state(bob)["unreadCount"], 0);
  std::vector<json> sent;
  for (int i = 0; i < 3; ++i) sent.push_back(post(ada, channel, "m" + std::to_string(i)));
  // Bob's own message, posted after the three, does not count for Bob but does count for Ada,
  // whose unread count becomes 1.
  post(bob, channel, "my own");
  auto unread = state(bob);
  EXPECT_EQ(unread["unreadCount"], 3);
  EXPECT_EQ(unread["firstUnreadMessageId"], sent[0]["id"]);
  EXPECT_EQ(unread["firstUnreadAt"], sent[0]["createdAt"]);
  EXPECT_TRUE(unread["lastReadMessageId"].is_null());
  EXPECT_EQ(state(ada)["unreadCount"], 1);

  // Reading up to m1 leaves only m2 unread, and Bob's own later message still does not count.
  auto read = ok(bob, "PUT", "/channels/" + channel + "/read-state", {{"lastReadMessageId", sent[1]["id"]}});
  EXPECT_EQ(read["unreadCount"], 1);
  EXPECT_EQ(read["firstUnreadMessageId"], sent[2]["id"]);
  EXPECT_EQ(read["lastReadMessageId"], sent[1]["id"]);
  // A late report of an older message does not move the position back.
  auto late = ok(bob, "PUT", "/channels/" + channel + "/read-state", {{"lastReadMessageId", sent[0]["id"]}});
  EXPECT_EQ(late["lastReadMessageId"], sent[1]["id"]);
  // Deleting the only unread message brings the count to 0 and clears firstUnreadMessageId.
  ok(ada, "DELETE", "/channels/" + channel + "/messages/" + sent[2]["id"].get<std::string>());
  auto cleared = state(bob);
  EXPECT_EQ(cleared["unreadCount"], 0);
  EXPECT_TRUE(cleared["firstUnreadMessageId"].is_null());

  expect_error(call(bob, "PUT", "/channels/" + channel + "/read-state", {{"lastReadMessageId", "missing"}}), 404,
               "messages.message_not_found");
  // lastReadMessageId is required.
  expect_error(call(bob, "PUT", "/channels/" + channel + "/read-state", json::object()), 400, "messages.request_invalid");
}

// A command is chosen by commandId and checked against rawInput, which must start with a slash and
// name that same command. The answer is stored as a message from the bot user and broadcast like
// any other message.
TEST_F(Messages, BotCommandsAnswerInTheChannel) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto server = server_with(ada, {bob});
  auto channel = text_channel(ada, server);
  GroupClient as_bob(*http_, bob.token);
  const std::string roll = "00000000-0000-4000-8000-0000000c0001";
  const std::string echo = "00000000-0000-4000-8000-0000000c0003";
  auto run = [&](const json& body) { return call(ada, "POST", "/channels/" + channel + "/interactions/commands", body); };

  // The command name matches regardless of letter case, so /Roll is accepted for the roll command.
  auto answer = run({{"commandId", roll}, {"rawInput", "/Roll 20"}});
  ASSERT_EQ(answer.status, 201) << answer.body;
  auto message = answer.json();
  EXPECT_EQ(message["authorId"], std::string(domain::kBotUserId));
  // The pattern accepts rolls from 1 to 20 and nothing else.
  EXPECT_TRUE(std::regex_match(message["content"].get<std::string>(), std::regex("ada 20 yüzlü zar attı: ([1-9]|1[0-9]|20)\\.")))
      << message["content"];
  EXPECT_EQ(as_bob.next("NewMessage"), message);
  // Echo drops the spaces around its argument but keeps the double space inside it.
  EXPECT_EQ(run({{"commandId", echo}, {"rawInput", "/echo  say  this "}}).json()["content"], "say  this");

  struct Case {
    const char* label;
    json body;
    const char* code;
  };
  // An unknown commandId and a missing one share one code. A missing rawInput counts as a format
  // error, the same as a missing slash.
  const Case cases[] = {
      {"no command", {{"rawInput", "/roll"}}, "messages.command_selection_required"},
      {"unknown command", {{"commandId", "nope"}, {"rawInput", "/roll"}}, "messages.command_selection_required"},
      {"no slash", {{"commandId", roll}, {"rawInput", "roll"}}, "messages.command_format_invalid"},
      {"no input", {{"commandId", roll}}, "messages.command_format_invalid"},
      {"another command's name", {{"commandId", roll}, {"rawInput", "/flip"}}, "messages.command_name_mismatch"},
      {"a die of one side", {{"commandId", roll}, {"rawInput", "/roll 1"}}, "messages.command_validation_failed"},
      {"a die of words", {{"commandId", roll}, {"rawInput", "/roll many"}}, "messages.command_validation_failed"},
      {"echo of nothing", {{"commandId", echo}, {"rawInput", "/echo"}}, "messages.command_validation_failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    expect_error(run(c.body), 400, c.code);
  }
  // Only the roll and echo answers were stored; none of the refused commands left a message.
  EXPECT_EQ(page(ada, channel)["messages"].size(), 2u);
}

}  // namespace
}  // namespace quorvel::testing
