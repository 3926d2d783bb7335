// Servers, channels, layout and overrides through the REST API of the in-process service.
#include <algorithm>
#include <functional>
#include <set>

#include "support/servers.hpp"

namespace quorvel::testing {
namespace {

using nlohmann::json;

// Exercises servers, channels, categories, layout, permission overrides, the member directory and
// the per-server snapshot lists through REST calls to the in-process service. Each test builds its
// own users and servers and drives the API as the owner, a member and an outsider. It checks
// either the stored result or the status with its error code. Table-driven cases try invalid input
// one item at a time and then confirm that nothing changed. The last test reads the announcements
// queued after each step, through take_events, to check which target each one goes to.
class ServersApi : public ServerDomainTest {};

// Collects each entry's name in list order, for comparing lists that the API returns in a fixed
// order.
std::vector<std::string> names_of(const json& list) {
  std::vector<std::string> names;
  for (const auto& entry : list) names.push_back(entry["name"]);
  return names;
}

TEST_F(ServersApi, CreateListRenameLeaveAndDelete) {
  auto ada = user("ada");
  auto bo = user("bob");
  auto outsider = user("cyd");

  // The name is trimmed before it is checked, so whitespace alone counts as missing, and a
  // 101-character name is refused as too long.
  expect_error(call(ada, "POST", "/servers", {{"name", "   "}}), 400, "moderation.server_name_required");
  expect_error(call(ada, "POST", "/servers", {{"name", std::string(101, 'x')}}), 400, "servers.name_too_long");
  auto created = ok(ada, "POST", "/servers", {{"name", "  Deep Circuit "}});
  // The name is stored trimmed, with the creator as owner and only member.
  EXPECT_EQ(created["name"], "Deep Circuit");
  EXPECT_EQ(created["ownerId"], ada.id);
  EXPECT_EQ(created["memberCount"], 1);
  EXPECT_EQ(created["currentUserPermissions"].size(), 25u);
  auto id = created["id"].get<std::string>();
  auto second = server_with(ada, {bo}, "Second");
  // Joined servers come in joining order; a fresh member holds the default role's permissions.
  EXPECT_EQ(names_of(ok(ada, "GET", "/servers")), (std::vector<std::string>{"Deep Circuit", "Second"}));
  // Bob joined only Second, so as a plain member he gets the default role's permissions and sees
  // that one role alone.
  auto as_member = ok(bo, "GET", "/servers/" + second);
  EXPECT_EQ(as_member["memberCount"], 2);
  EXPECT_EQ(as_member["currentUserPermissions"],
            (json{"CreateInvites", "AddReactions", "UseExternalEmoji", "ViewChannel", "SendMessages", "ReadMessageHistory",
                  "Connect", "Speak", "Stream"}));
  auto roles = ok(bo, "GET", "/servers/" + second + "/roles");
  ASSERT_EQ(roles.size(), 1u);
  EXPECT_TRUE(roles[0]["isSystemDefault"].get<bool>());

  // Outsiders cannot tell a foreign server from a missing one.
  expect_error(call(outsider, "GET", "/servers/" + id), 404, "moderation.server_not_found");
  expect_error(call(outsider, "GET", "/servers/" + id + "/channels"), 404, "moderation.server_not_found");
  // Being a member does not allow renaming, but the owner may rename.
  expect_error(call(bo, "PATCH", "/servers/" + second, {{"name", "Mine"}}), 403, "messages.operation_forbidden");
  EXPECT_EQ(ok(ada, "PATCH", "/servers/" + second, {{"name", "Renamed"}})["name"], "Renamed");

  // The owner may not leave the server, only delete it, while a member may leave but not delete.
  expect_error(call(ada, "DELETE", "/servers/" + second + "/membership"), 400, "moderation.owner_cannot_leave");
  expect_error(call(bo, "DELETE", "/servers/" + second), 403, "messages.operation_forbidden");
  ok(bo, "DELETE", "/servers/" + second + "/membership");
  // Leaving takes the server off Bob's list and leaves Ada as Second's only member.
  EXPECT_TRUE(ok(bo, "GET", "/servers").empty());
  EXPECT_EQ(ok(ada, "GET", "/servers/" + second)["memberCount"], 1);

  ok(ada, "DELETE", "/servers/" + id);
  // A deleted server answers like any unknown one.
  expect_error(call(ada, "GET", "/servers/" + id), 404, "moderation.server_not_found");
  EXPECT_EQ(names_of(ok(ada, "GET", "/servers")), (std::vector<std::string>{"Renamed"}));
}

TEST_F(ServersApi, ChannelsAndCategoriesAreCreatedEditedAndDeleted) {
  auto ada = user("ada");
  auto bo = user("bob");
  auto id = server_with(ada, {bo});
  auto base = "/servers/" + id + "/channels";

  auto category = ok(ada, "POST", base + "/categories", {{"name", "Talk"}});
  // A blank topic is stored as null.
  auto in_category = ok(ada, "POST", base, {{"name", "chat"}, {"type", "text"}, {"topic", "  "}, {"categoryId", category["id"]}});
  EXPECT_EQ(in_category["categoryId"], category["id"]);
  EXPECT_TRUE(in_category["topic"].is_null());
  auto voice = ok(ada, "POST", base, {{"name", "lounge"}, {"type", "voice"}, {"topic", "Hang out"}, {"categoryId", nullptr}});
  EXPECT_EQ(voice["position"], 1);  // after the category on the top level
  ok(ada, "POST", base, {{"name", "second"}, {"type", "text"}, {"categoryId", category["id"]}});

  struct Case {
    const char* label;
    json body;
    int status;
    const char* code;
  };
  // Each invalid body is refused with its own code. A type given as a number fails the general
  // field check instead of the channel type check.
  const Case invalid[] = {
      {"blank name", {{"name", " "}, {"type", "text"}}, 400, "channels.name_required"},
      {"unknown type", {{"name", "x"}, {"type", "stage"}}, 400, "channels.type_invalid"},
      {"121-character topic", {{"name", "x"}, {"topic", std::string(121, 't')}}, 400, "channels.topic_too_long"},
      {"foreign category", {{"name", "x"}, {"categoryId", "no-such-category"}}, 404, "channels.category_not_found"},
      {"type not text", {{"name", "x"}, {"type", 3}}, 400, "request.field_invalid"},
  };
  for (const auto& c : invalid) {
    SCOPED_TRACE(c.label);
    expect_error(call(ada, "POST", base, c.body), c.status, c.code);
  }
  // Bob holds no channel-editing permission, so creating a channel, creating a category and
  // editing a channel are all forbidden.
  expect_error(call(bo, "POST", base, {{"name", "x"}}), 403, "messages.operation_forbidden");
  expect_error(call(bo, "POST", base + "/categories", {{"name", "x"}}), 403, "messages.operation_forbidden");
  expect_error(call(bo, "PATCH", base + "/" + voice["id"].get<std::string>(), {{"name", "x"}}), 403,
               "messages.operation_forbidden");

  // Sending null clears the topic.
  auto edited = ok(ada, "PATCH", base + "/" + voice["id"].get<std::string>(), {{"name", "den"}, {"topic", nullptr}});
  EXPECT_EQ(edited["name"], "den");
  EXPECT_TRUE(edited["topic"].is_null());
  EXPECT_EQ(ok(ada, "PATCH", base + "/categories/" + category["id"].get<std::string>(), {{"name", "Lobby"}})["name"], "Lobby");

  // Deleting the category keeps its channels, at the end of the top level in their order.
  ok(ada, "DELETE", base + "/categories/" + category["id"].get<std::string>());
  auto channels = ok(bo, "GET", base);
  EXPECT_TRUE(ok(bo, "GET", base + "/categories").empty());
  ASSERT_EQ(channels.size(), 3u);
  for (const auto& channel : channels) EXPECT_TRUE(channel["categoryId"].is_null()) << channel.dump();
  // chat and second come after the remaining top-level channel, at positions 2 and 3, keeping the
  // order they had in the category.
  EXPECT_EQ(find_by_name(channels, "chat")["position"], 2);
  EXPECT_EQ(find_by_name(channels, "second")["position"], 3);

  ok(ada, "DELETE", base + "/" + voice["id"].get<std::string>());
  // A second delete of the same channel finds nothing.
  expect_error(call(ada, "DELETE", base + "/" + voice["id"].get<std::string>()), 404, "channels.channel_not_found");
  EXPECT_EQ(ok(bo, "GET", base).size(), 2u);
}

TEST_F(ServersApi, LayoutIsValidatedAsAWholeBeforeAnythingChanges) {
  auto ada = user("ada");
  auto bo = user("bob");
  auto id = server_with(ada, {bo});
  // A second server supplies a channel and a category that do not belong to the first.
  auto other = server_with(ada, {}, "Other");
  auto base = "/servers/" + id + "/channels";
  auto cat = ok(ada, "POST", base + "/categories", {{"name", "A"}})["id"].get<std::string>();
  auto one = ok(ada, "POST", base, {{"name", "one"}})["id"].get<std::string>();
  auto two = ok(ada, "POST", base, {{"name", "two"}})["id"].get<std::string>();
  auto foreign_channel = ok(ada, "POST", "/servers/" + other + "/channels", {{"name", "x"}})["id"].get<std::string>();
  auto foreign_category = ok(ada, "POST", "/servers/" + other + "/channels/categories", {{"name", "x"}})["id"].get<std::string>();

  // Builds a whole layout: category A at 0 and channel one at 1 on the top level, plus the given
  // entry for channel two. Each case varies only that one entry.
  auto layout = [&](json channel_two) {
    return json{{"categories", {{{"id", cat}, {"position", 0}}}},
                {"channels", {{{"id", one}, {"categoryId", nullptr}, {"position", 1}}, channel_two}}};
  };
  struct Case {
    const char* label;
    json body;
    const char* code;
  };
  // Every malformed entry fails layout validation; only a channels value that is not a list fails
  // the general field check instead.
  const Case invalid[] = {
      {"channel of another server", layout({{"id", foreign_channel}, {"categoryId", nullptr}, {"position", 2}}), "channels.layout_invalid"},
      {"category of another server", layout({{"id", two}, {"categoryId", foreign_category}, {"position", 0}}), "channels.layout_invalid"},
      {"negative position", layout({{"id", two}, {"categoryId", nullptr}, {"position", -1}}), "channels.layout_invalid"},
      {"fractional position", layout({{"id", two}, {"categoryId", nullptr}, {"position", 1.5}}), "channels.layout_invalid"},
      {"position as text", layout({{"id", two}, {"categoryId", nullptr}, {"position", "2"}}), "channels.layout_invalid"},
      {"missing position", layout({{"id", two}, {"categoryId", nullptr}}), "channels.layout_invalid"},
      {"channel twice", layout({{"id", one}, {"categoryId", nullptr}, {"position", 2}}), "channels.layout_invalid"},
      {"entry not an object", layout(json("two")), "channels.layout_invalid"},
      {"channels not a list", json{{"categories", json::array()}, {"channels", "all"}}, "request.field_invalid"},
  };
  auto before = ok(ada, "GET", base);
  for (const auto& c : invalid) {
    SCOPED_TRACE(c.label);
    expect_error(call(ada, "PUT", base + "/layout", c.body), 400, c.code);
  }
  // None of the refused layouts moved anything, which shows the whole body is checked before any
  // of it is applied.
  EXPECT_EQ(ok(ada, "GET", base), before);
  expect_error(call(bo, "PUT", base + "/layout", layout({{"id", two}, {"categoryId", cat}, {"position", 0}})), 403,
               "messages.operation_forbidden");

  // Moves two into category A at position 0. Positions inside a category are counted separately
  // from the top level, where A also sits at 0.
  ok(ada, "PUT", base + "/layout", layout({{"id", two}, {"categoryId", cat}, {"position", 0}}));
  auto after = ok(bo, "GET", base);
  EXPECT_EQ(find_by_name(after, "two")["categoryId"], cat);
  EXPECT_EQ(find_by_name(after, "two")["position"], 0);
  EXPECT_EQ(find_by_name(after, "one")["position"], 1);
}

TEST_F(ServersApi, OverridesDecideWhatEachMemberSees) {
  auto ada = user("ada");
  auto bo = user("bob");
  auto id = server_with(ada, {bo});
  auto base = "/servers/" + id + "/channels";
  auto hidden_cat = ok(ada, "POST", base + "/categories", {{"name", "Staff"}})["id"].get<std::string>();
  auto staff = ok(ada, "POST", base, {{"name", "staff"}, {"categoryId", hidden_cat}})["id"].get<std::string>();
  auto open = ok(ada, "POST", base, {{"name", "open"}})["id"].get<std::string>();
  auto helper = create_role(ada, id, "Helper", {});

  // The category hides itself and its channels from everyone but the Helper role.
  ok(ada, "PUT", "/servers/" + id + "/categories/" + hidden_cat + "/permissions",
     {{"overrides",
       {{{"targetType", "Everyone"}, {"targetRoleId", nullptr}, {"targetUserId", nullptr}, {"allowPermissions", json::array()},
         {"denyPermissions", {"ViewChannel"}}},
        {{"targetType", "Role"}, {"targetRoleId", helper}, {"targetUserId", nullptr}, {"allowPermissions", {"ViewChannel"}},
         {"denyPermissions", json::array()}}}}});
  // In the open channel Bo alone may not send.
  ok(ada, "PUT", base + "/" + open + "/permissions",
     {{"overrides", {{{"targetType", "Member"}, {"targetUserId", bo.id}, {"denyPermissions", {"SendMessages"}}}}}});

  // The Staff category hides staff from Bob, and the open channel's rule takes away only
  // SendMessages, so open is the only channel Bob sees.
  EXPECT_EQ(names_of(ok(bo, "GET", base)), (std::vector<std::string>{"open"}));
  EXPECT_TRUE(ok(bo, "GET", base + "/categories").empty());
  // A category shows while it is empty; once its only channel is hidden, it hides with it.
  auto quiet = ok(ada, "POST", base + "/categories", {{"name", "Quiet"}})["id"].get<std::string>();
  EXPECT_EQ(names_of(ok(bo, "GET", base + "/categories")), (std::vector<std::string>{"Quiet"}));
  auto hush = ok(ada, "POST", base, {{"name", "hush"}, {"categoryId", quiet}})["id"].get<std::string>();
  ok(ada, "PUT", base + "/" + hush + "/permissions", {{"overrides", {{{"targetType", "Everyone"}, {"denyPermissions", {"ViewChannel"}}}}}});
  EXPECT_TRUE(ok(bo, "GET", base + "/categories").empty());
  // Quiet and hush are removed so that the counts below cover only staff and open.
  ok(ada, "DELETE", base + "/categories/" + quiet);
  ok(ada, "DELETE", base + "/" + hush);
  // Bob sees only open, so the first entry is open, and the member rule keeps SendMessages out of
  // its effective permissions.
  auto open_for_bo = ok(bo, "GET", base)[0]["effectivePermissions"];
  EXPECT_EQ(std::count(open_for_bo.begin(), open_for_bo.end(), "SendMessages"), 0);
  EXPECT_EQ(names_of(ok(ada, "GET", base)).size(), 2u);  // the owner sees through every deny
  // A channel hidden from Bob answers not found rather than forbidden, as if it did not exist.
  expect_error(call(bo, "PATCH", base + "/" + staff, {{"name", "x"}}), 404, "channels.channel_not_found");

  // Helper's allow rule on the category brings ViewChannel back, so Bob now sees staff and the
  // Staff category.
  give_roles(ada, id, bo, {helper});
  EXPECT_EQ(names_of(ok(bo, "GET", base)).size(), 2u);
  EXPECT_EQ(names_of(ok(bo, "GET", base + "/categories")), (std::vector<std::string>{"Staff"}));

  // Rules come back in their saved order with ids; reading them needs EditChannels.
  auto rules = ok(ada, "GET", "/servers/" + id + "/categories/" + hidden_cat + "/permissions");
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0]["targetType"], "Everyone");
  EXPECT_EQ(rules[1]["targetRoleId"], helper);
  EXPECT_TRUE(rules[1]["id"].is_string());
  // Bob can see open but lacks EditChannels, so reading its rules is forbidden rather than not
  // found.
  expect_error(call(bo, "GET", base + "/" + open + "/permissions"), 403, "messages.operation_forbidden");

  struct Case {
    const char* label;
    json rule;
    const char* code;
  };
  // Each rule is saved on its own in the open channel. A bad target, an unknown permission name,
  // or one permission that is both allowed and denied refuses the whole save.
  const Case invalid[] = {
      {"unknown target type", {{"targetType", "Guild"}}, "permissions.override_invalid"},
      {"role of no server", {{"targetType", "Role"}, {"targetRoleId", "nope"}}, "permissions.override_invalid"},
      {"non-member", {{"targetType", "Member"}, {"targetUserId", "nope"}}, "permissions.override_invalid"},
      {"unknown permission", {{"targetType", "Everyone"}, {"allowPermissions", {"Fly"}}}, "permissions.name_invalid"},
      {"allowed and denied", {{"targetType", "Everyone"}, {"allowPermissions", {"Speak"}}, {"denyPermissions", {"Speak"}}},
       "permissions.override_invalid"},
  };
  for (const auto& c : invalid) {
    SCOPED_TRACE(c.label);
    expect_error(call(ada, "PUT", base + "/" + open + "/permissions", {{"overrides", {c.rule}}}), 400, c.code);
  }
  // Two rules for the same target are refused, even though each one is valid on its own.
  expect_error(call(ada, "PUT", base + "/" + open + "/permissions",
                    {{"overrides", {{{"targetType", "Everyone"}}, {{"targetType", "Everyone"}}}}}),
               400, "permissions.override_invalid");
  // A failed save leaves the old rules.
  EXPECT_EQ(ok(ada, "GET", base + "/" + open + "/permissions").size(), 1u);
  // Saving an empty list removes every rule.
  ok(ada, "PUT", base + "/" + open + "/permissions", {{"overrides", json::array()}});
  EXPECT_TRUE(ok(ada, "GET", base + "/" + open + "/permissions").empty());
}

TEST_F(ServersApi, MemberDirectoryPagesWithACursor) {
  auto ada = user("ada");
  // The users are created out of alphabetical order, so the sorted result shows that the directory
  // orders by username, not by joining order.
  std::vector<TestUser> others{user("eve"), user("bob"), user("dan"), user("cyd")};
  auto id = server_with(ada, others);
  auto page = [&](const std::string& query) { return ok(ada, "GET", "/servers/" + id + "/members/directory" + query); };

  std::vector<std::string> seen;
  std::string query = "?limit=2";
  // Five pages is an upper bound in case the cursor never comes back null. With five members and a
  // limit of 2, the loop takes three pages of 2, 2 and 1.
  for (int pages = 0; pages < 5; ++pages) {
    auto answer = page(query);
    for (const auto& m : answer["members"]) seen.push_back(m["username"]);
    if (answer["nextCursor"].is_null()) break;
    query = "?limit=2&cursor=" + answer["nextCursor"].get<std::string>();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"ada", "bob", "cyd", "dan", "eve"}));
  // Without a limit, all five members come back on one page.
  EXPECT_EQ(page("")["members"].size(), 5u);
  EXPECT_EQ(ok(ada, "GET", "/servers/" + id + "/members").size(), 5u);
  // Two cursors the service cannot use are each refused with the same code.
  expect_error(call(ada, "GET", "/servers/" + id + "/members/directory?cursor=!!!"), 400, "moderation.member_list_cursor_invalid");
  expect_error(call(ada, "GET", "/servers/" + id + "/members/directory?cursor=bm90IGpzb24"), 400,
               "moderation.member_list_cursor_invalid");
  // The limit must be a positive number; zero and a word are refused alike.
  expect_error(call(ada, "GET", "/servers/" + id + "/members/directory?limit=0"), 400, "moderation.member_list_limit_invalid");
  expect_error(call(ada, "GET", "/servers/" + id + "/members/directory?limit=ten"), 400, "moderation.member_list_limit_invalid");
}

TEST_F(ServersApi, SnapshotListsAnswerForMembersOnly) {
  auto ada = user("ada");
  auto outsider = user("bob");
  auto id = server_with(ada, {});
  auto text = ok(ada, "POST", "/servers/" + id + "/channels", {{"name", "chat"}})["id"];
  auto talk = ok(ada, "POST", "/servers/" + id + "/channels", {{"name", "talk"}, {"type", "voice"}})["id"];

  // Only the text channel gets a read state, and it starts with nothing unread.
  auto states = ok(ada, "GET", "/servers/" + id + "/read-states");
  ASSERT_EQ(states.size(), 1u);  // text channels only
  EXPECT_EQ(states[0]["channelId"], text);
  EXPECT_EQ(states[0]["unreadCount"], 0);
  // Even a new server lists commands, the first one coming from the bot account.
  auto commands = ok(ada, "GET", "/servers/" + id + "/commands");
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands[0]["botDisplayName"], "Quorvel Bot");
  // The bot's account exists but nobody can sign in as it.
  for (const char* identifier : {"bot", "Quorvel Bot"}) {
    // Signing in with the bot's name or display name fails the same way as any wrong credentials.
    expect_error(http_->post("/api/auth/login", {{"identifier", identifier}, {"password", "!"}}), 400, "auth.invalid_credentials");
  }
  EXPECT_TRUE(ok(ada, "GET", "/servers/" + id + "/emojis").empty());
  // Every voice channel the member sees, nobody in it.
  EXPECT_EQ(ok(ada, "GET", "/servers/" + id + "/voice-state"), (json::array({{{"channelId", talk}, {"participants", json::array()}}})));
  // Turning mentions off for Ada's own membership shows up in the member list, where she is the
  // only member.
  EXPECT_EQ(ok(ada, "PUT", "/servers/" + id + "/membership/mentions", {{"mentionsEnabled", false}})["mentionsEnabled"], false);
  EXPECT_EQ(ok(ada, "GET", "/servers/" + id + "/members")[0]["mentionsEnabled"], false);
  // Each snapshot list answers an outsider as if the server did not exist.
  for (const char* path : {"/read-states", "/commands", "/emojis", "/voice-state", "/members", "/roles"}) {
    SCOPED_TRACE(path);
    expect_error(call(outsider, "GET", "/servers/" + id + path), 404, "moderation.server_not_found");
  }
}

TEST_F(ServersApi, ChangesAreAnnouncedToTheServerAndRemovalToEachMember) {
  auto ada = user("ada");
  auto bo = user("bob");
  auto id = server_with(ada, {bo});
  // Announcements to the whole server go to the server: target for its id, while removals go to
  // each user's own user: target.
  auto group = "server:" + id;
  // Throws away what setting up the server announced, so each step sees only its own events.
  take_events();

  struct Step {
    const char* label;
    std::function<void()> act;
    std::vector<std::pair<std::string, std::string>> expected;  // target, event
  };
  std::string channel;
  std::string role;
  // The steps run in order and share channel and role, because the override and assignment steps
  // need the ids stored by the create steps. By the delete step Bob has already left, so only
  // Ada's own target hears of the removal.
  const Step steps[] = {
      {"rename", [&] { ok(ada, "PATCH", "/servers/" + id, {{"name", "New"}}); }, {{group, "ServerUpdated"}}},
      {"create channel", [&] { channel = ok(ada, "POST", "/servers/" + id + "/channels", {{"name", "c"}})["id"]; },
       {{group, "ChannelLayoutChanged"}}},
      {"overrides", [&] { ok(ada, "PUT", "/servers/" + id + "/channels/" + channel + "/permissions", {{"overrides", json::array()}}); },
       {{group, "ChannelLayoutChanged"}}},
      {"create role", [&] { role = create_role(ada, id, "R", {}); }, {{group, "ServerRolesChanged"}}},
      {"assign role", [&] { give_roles(ada, id, bo, {role}); }, {{group, "ServerMembersChanged"}}},
      {"refused change announces nothing", [&] { call(bo, "DELETE", "/servers/" + id); }, {}},
      {"leave", [&] { ok(bo, "DELETE", "/servers/" + id + "/membership"); },
       {{group, "ServerMembersChanged"}, {"user:" + bo.id, "ServerRemoved"}}},
      {"delete", [&] { ok(ada, "DELETE", "/servers/" + id); }, {{"user:" + ada.id, "ServerRemoved"}}},
  };
  // Each step must produce exactly its expected events, in order, each carrying only the server
  // id; a refused change must produce none.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.label);
    step.act();
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& e : take_events()) {
      seen.emplace_back(e.target, e.event);
      EXPECT_EQ(e.payload, (json{{"serverId", id}}));
    }
    EXPECT_EQ(seen, step.expected);
  }
}

}  // namespace
}  // namespace quorvel::testing
