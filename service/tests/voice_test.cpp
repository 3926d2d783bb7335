// Voice without a running media server: settings, the rights a join token carries, the refusals,
// the webhook signature check, and the moderation that reaches into voice. Occupancy is fed here
// by webhook deliveries the test signs itself; voice_livekit_test.cpp has LiveKit send them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "domain/voice/livekit_config.hpp"
#include "settings.hpp"
#include "support/hub_client.hpp"
#include "support/livekit_tokens.hpp"
#include "support/servers.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::testing {
namespace {

using nlohmann::json;
using Names = std::vector<std::string>;

// The key pair written into the fixtures' key files and also used by the test-side signers, so
// tokens and webhook signatures made here verify against what the service loaded. This secret is
// long enough for the key-file check, while "short" is not.
constexpr const char* kKey = "voicekey";
constexpr const char* kSecret = "0123456789abcdefghijklmnopqrstuvwxyzABCD";

// Overwrites the file first and sets its permission bits afterwards, because the key reader
// rejects files that the group or others can read.
void write_file(const std::filesystem::path& file, const std::string& text, mode_t mode) {
  std::ofstream(file) << text;
  ::chmod(file.c_str(), mode);
}

TEST(VoiceSettings, FlagsAndFilesAreCheckedAtStart) {
  auto parse = [](std::vector<std::string> extra) {
    std::vector<std::string> args{"quorvel-service", "--data-dir", "/tmp/x"};
    args.insert(args.end(), extra.begin(), extra.end());
    return parse_command_line(args);
  };
  EXPECT_THROW(parse({"--livekit-url", "http://127.0.0.1:7880", "--livekit-keys", "k"}), std::invalid_argument);
  EXPECT_THROW(parse({"--livekit-url", "ws://127.0.0.1:7880"}), std::invalid_argument);
  EXPECT_THROW(parse({"--livekit-keys", "k"}), std::invalid_argument);
  // parse_command_line returns a variant, and this combination yields ServiceSettings; std::get
  // would throw if it held anything else.
  auto settings = std::get<ServiceSettings>(parse({"--livekit-url", "ws://127.0.0.1:7880", "--livekit-keys", "k"}));
  EXPECT_EQ(settings.livekit_url, "ws://127.0.0.1:7880");
  EXPECT_EQ(domain::voice::livekit_http_url("wss://media.example/"), "https://media.example");

  TempDir dir;
  auto keys = dir.path() / "keys";
  struct KeyCase {
    const char* label;
    std::string text;
    mode_t mode;
    bool accepted;
  };
  // The accepted row shows that a '#' comment line is skipped and the pair is split at the colon.
  // Mode 0600 passes, while a group or other read bit (0640, 0644), a missing colon, a short
  // secret or an empty file each end in runtime_error.
  const KeyCase key_cases[] = {
      {"private, one line", std::string("# made for tests\n") + kKey + ": " + kSecret + "\n", 0600, true},
      {"readable by others", std::string(kKey) + ": " + kSecret + "\n", 0644, false},
      {"readable by the group", std::string(kKey) + ": " + kSecret + "\n", 0640, false},
      {"no colon", std::string(kKey) + " " + kSecret + "\n", 0600, false},
      {"secret too short", std::string(kKey) + ": short\n", 0600, false},
      {"empty", "", 0600, false},
  };
  for (const auto& c : key_cases) {
    SCOPED_TRACE(c.label);
    // The same path is rewritten for every row, so each case reads only its own text and mode.
    write_file(keys, c.text, c.mode);
    if (c.accepted) {
      EXPECT_EQ(domain::voice::read_livekit_keys(keys), (std::pair<std::string, std::string>{kKey, kSecret}));
    } else {
      EXPECT_THROW(domain::voice::read_livekit_keys(keys), std::runtime_error);
    }
  }

  auto ice = dir.path() / "ice.json";
  // A single string in urls is normalized to a one-element array, and username and credential pass
  // through unchanged.
  write_file(ice, R"([{"urls": "stun:stun.example:3478"}, {"urls": ["turn:t.example"], "username": "u", "credential": "c"}])", 0600);
  EXPECT_EQ(domain::voice::read_ice_servers(ice),
            json::parse(R"([{"urls": ["stun:stun.example:3478"]}, {"urls": ["turn:t.example"], "username": "u", "credential": "c"}])"));
  // The rejected inputs are a top-level object instead of an array, an empty urls list, an http
  // URL, a numeric username, and text that is not JSON.
  for (const char* bad : {"{}", "[{\"urls\": []}]", "[{\"urls\": [\"http://x\"]}]", "[{\"urls\": \"stun:x\", \"username\": 3}]", "not json"}) {
    SCOPED_TRACE(bad);
    write_file(ice, bad, 0600);
    EXPECT_THROW(domain::voice::read_ice_servers(ice), std::runtime_error);
  }
}

// No settings callback is given, so no LiveKit URL or keys are set, and joins then answer 503.
class VoiceWithoutLiveKit : public ServerDomainTest {
 protected:
  VoiceWithoutLiveKit() : ServerDomainTest(false) {}
};

TEST_F(VoiceWithoutLiveKit, JoinSaysVoiceIsUnavailableAndNobodyIsInVoice) {
  auto ada = user("ada");
  auto server = server_with(ada, {});
  auto channel = ok(ada, "POST", "/servers/" + server + "/channels", {{"name", "Lounge"}, {"type", "voice"}})["id"].get<std::string>();
  // With voice unconfigured, join fails with 503 while the voice state still lists each voice
  // channel with an empty participant list, and leave still answers 204.
  expect_error(call(ada, "POST", "/channels/" + channel + "/voice/join"), 503, "voice.unavailable");
  EXPECT_EQ(ok(ada, "GET", "/servers/" + server + "/voice-state"), json::parse(R"([{"channelId": ")" + channel + R"(", "participants": []}])"));
  EXPECT_EQ(call(ada, "POST", "/channels/" + channel + "/voice/leave").status, 204);
}

// LiveKit is configured but nothing listens there: joins never need it.
class Voice : public ServerDomainTest {
 protected:
  Voice()
      : ServerDomainTest(false, {}, [](ServiceSettings& settings) {
          // Writes the key and ICE files with mode 0600 before pointing the settings at them, so
          // the checks the service makes on these files pass.
          write_file(settings.data_dir / "lk-keys", std::string(kKey) + ": " + kSecret + "\n", 0600);
          write_file(settings.data_dir / "ice.json", R"([{"urls": ["turn:turn.example:3478"], "username": "u", "credential": "c"}])", 0600);
          settings.livekit_url = "ws://127.0.0.1:9";
          settings.livekit_keys_file = settings.data_dir / "lk-keys";
          settings.ice_servers_file = settings.data_dir / "ice.json";
        }) {}

  void SetUp() override {
    ada = user("ada");
    bob = user("bob");
    server = server_with(ada, {bob});
    lounge = channel("Lounge", "voice");
    stage = channel("Stage", "voice");
  }

  std::string channel(const std::string& name, const std::string& type) {
    return ok(ada, "POST", "/servers/" + server + "/channels", {{"name", name}, {"type", type}})["id"].get<std::string>();
  }

  // Sets a single Everyone override that allows nothing and denies the given permissions.
  void deny_everyone(const std::string& channel_id, const json& permissions) {
    ok(ada, "PUT", "/servers/" + server + "/channels/" + channel_id + "/permissions",
       {{"overrides", {{{"targetType", "Everyone"}, {"allowPermissions", json::array()}, {"denyPermissions", permissions}}}}});
  }

  // Posts a raw webhook body. With no authorization the header is left out entirely, which is how
  // the unsigned case is made.
  HttpResult deliver(const std::string& body, const std::optional<std::string>& authorization) {
    std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", "application/webhook+json"}};
    if (authorization) headers.emplace_back("Authorization", *authorization);
    return http_->request("POST", "/livekit/webhook", body, headers);
  }

  // A delivery as LiveKit signs it.
  HttpResult event(const std::string& kind, const std::string& channel_id, const std::string& identity) {
    // The signature covers this exact serialized body, and the room name follows the "channel-"
    // plus channel id scheme the service expects.
    auto body = json{{"event", kind}, {"room", {{"name", "channel-" + channel_id}}}, {"participant", {{"identity", identity}}}}.dump();
    return deliver(body, webhook_authorization(body, kKey, kSecret));
  }

  Names occupants(const std::string& channel_id) {
    Names ids;
    for (const auto& entry : ok(ada, "GET", "/servers/" + server + "/voice-state")) {
      if (entry["channelId"] != channel_id) continue;
      for (const auto& participant : entry["participants"]) ids.push_back(participant["userId"]);
    }
    return ids;
  }

  TestUser ada, bob;
  std::string server, lounge, stage;
};

// Podium denies only Stream and Gallery denies Speak and Stream, so the three cases cover full,
// microphone-only and listen-only rights.
TEST_F(Voice, JoinTokensCarryTheChannelsRights) {
  auto speaking_only = channel("Podium", "voice");
  deny_everyone(speaking_only, {"Stream"});
  auto listening = channel("Gallery", "voice");
  deny_everyone(listening, {"Speak", "Stream"});
  struct Case {
    std::string channel_id;
    Names sources;
  };
  const Case cases[] = {
      {lounge, {"microphone", "screen_share", "screen_share_audio", "camera"}},
      {speaking_only, {"microphone"}},
      {listening, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel_id);
    auto answer = ok(bob, "POST", "/channels/" + c.channel_id + "/voice/join");
    EXPECT_EQ(answer["url"], "ws://127.0.0.1:9");
    EXPECT_EQ(answer["identity"], bob.id);
    // The expected flags come from the source list: a non-empty list allows the microphone, and
    // more than one entry allows screen sharing. For example, Podium's single source gives true
    // and false, and Gallery's empty list gives false for both.
    EXPECT_EQ(answer["canPublishMicrophone"], !c.sources.empty());
    EXPECT_EQ(answer["canShareScreen"], c.sources.size() > 1);
    EXPECT_EQ(answer["iceServers"], json::parse(R"([{"urls": ["turn:turn.example:3478"], "username": "u", "credential": "c"}])"));
    EXPECT_EQ(answer["participants"], json::array());

    auto claims = livekit_claims(answer["token"], kSecret);
    ASSERT_TRUE(claims.is_object()) << "the join token is not signed with the LiveKit secret";
    EXPECT_EQ(claims["iss"], kKey);
    EXPECT_EQ(claims["sub"], bob.id);
    EXPECT_EQ(claims["name"], "bob");
    // iss must be the key id and sub the user id, and the token may be valid for at most 900
    // seconds between nbf and exp.
    EXPECT_LE(claims["exp"].get<long>() - claims["nbf"].get<long>(), 15 * 60);
    const auto& video = claims["video"];
    EXPECT_EQ(video["room"], "channel-" + c.channel_id);
    EXPECT_EQ(video["roomJoin"], true);
    EXPECT_EQ(video["canPublish"], !c.sources.empty());
    EXPECT_EQ(video["canSubscribe"], true);
    EXPECT_EQ(video["canPublishSources"].get<Names>(), c.sources);
    EXPECT_FALSE(video.contains("roomAdmin") || video.contains("roomList"));

    // The subscriber token is a second identity, the user id plus "-rx". It is hidden and
    // receive-only, with no publish sources whatever the channel allows.
    auto receiver = livekit_claims(answer["subscriberToken"], kSecret);
    ASSERT_TRUE(receiver.is_object());
    EXPECT_EQ(receiver["sub"], bob.id + "-rx");
    EXPECT_EQ(receiver["video"]["room"], "channel-" + c.channel_id);
    EXPECT_EQ(receiver["video"]["hidden"], true);
    EXPECT_EQ(receiver["video"]["canPublish"], false);
    EXPECT_EQ(receiver["video"]["canSubscribe"], true);
    EXPECT_EQ(receiver["video"]["canPublishSources"], json::array());

    // The publisher token keeps the user's own identity and the channel's sources but cannot
    // subscribe, the opposite half of the receiver.
    auto send_only = livekit_claims(answer["publisherToken"], kSecret);
    ASSERT_TRUE(send_only.is_object());
    EXPECT_EQ(send_only["sub"], bob.id);
    EXPECT_EQ(send_only["video"]["room"], "channel-" + c.channel_id);
    EXPECT_EQ(send_only["video"]["canPublish"], !c.sources.empty());
    EXPECT_EQ(send_only["video"]["canSubscribe"], false);
    EXPECT_EQ(send_only["video"]["canPublishSources"].get<Names>(), c.sources);
  }
}

TEST_F(Voice, JoinRefusesWhoMayNotBeThere) {
  auto cem = user("cem");
  auto text = channel("general", "text");
  auto hidden = channel("Backstage", "voice");
  deny_everyone(hidden, {"ViewChannel"});
  auto closed = channel("Closed", "voice");
  deny_everyone(closed, {"Connect"});
  struct Case {
    const char* label;
    const TestUser* who;
    std::string channel_id;
    int status;
    const char* code;
  };
  // The unknown channel, the outsider and the hidden channel all get the same 404 and code. Only a
  // visible channel with Connect denied gives a 403.
  const Case cases[] = {
      {"unknown channel", &bob, "no-such-channel", 404, "voice.channel_not_found"},
      {"outsider", &cem, lounge, 404, "voice.channel_not_found"},
      {"channel the member cannot see", &bob, hidden, 404, "voice.channel_not_found"},
      {"text channel", &bob, text, 400, "voice.channel_type_invalid"},
      {"Connect denied", &bob, closed, 403, "messages.operation_forbidden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    expect_error(call(*c.who, "POST", "/channels/" + c.channel_id + "/voice/join"), c.status, c.code);
  }

  {
    // Puts a far-future time-out on bob straight into the database. The block scope ends the
    // session before the next request.
    auto session = service_->services().db.session();
    session.statement("UPDATE server_members SET timed_out_until = ?3 WHERE server_id = ?1 AND user_id = ?2")
        .bind(1, server).bind(2, bob.id).bind(3, "2999-01-01T00:00:00.000Z").run();
  }
  expect_error(call(bob, "POST", "/channels/" + lounge + "/voice/join"), 403, "voice.join_blocked_by_timeout");
  {
    auto session = service_->services().db.session();
    // A time-out in the past is ignored, so the join below succeeds.
    session.statement("UPDATE server_members SET timed_out_until = ?3 WHERE server_id = ?1 AND user_id = ?2")
        .bind(1, server).bind(2, bob.id).bind(3, "2000-01-01T00:00:00.000Z").run();
  }
  EXPECT_EQ(call(bob, "POST", "/channels/" + lounge + "/voice/join").status, 200) << "an expired time-out blocks nothing";
}

TEST_F(Voice, OnlyDeliveriesSignedByLiveKitForTheirBodyChangeOccupancy) {
  GroupClient as_bob(*http_, bob.token);
  // Serialized once so that every forged case is checked against the same bytes; the "another
  // body" case signs this text plus one space.
  auto joined = json{{"event", "participant_joined"}, {"room", {{"name", "channel-" + lounge}}}, {"participant", {{"identity", bob.id}}}}.dump();
  struct Case {
    const char* label;
    std::optional<std::string> authorization;
  };
  const Case forged[] = {
      {"no signature", std::nullopt},
      {"signed with another secret", webhook_authorization(joined, kKey, "another-secret-of-forty-characters-0000")},
      {"signed by another key", webhook_authorization(joined, "otherkey", kSecret)},
      {"signed for another body", webhook_authorization(joined + " ", kKey, kSecret)},
      {"unsigned token", "eyJhbGciOiJub25lIn0.eyJpc3MiOiJ2b2ljZWtleSJ9."},
      {"garbage", "Bearer nonsense"},
  };
  for (const auto& c : forged) {
    SCOPED_TRACE(c.label);
    auto answer = deliver(joined, c.authorization);
    // Each forged delivery gets 401 with voice.webhook_unauthorized. None of them changes
    // occupancy or sends bob an event, as the checks after the loop confirm.
    EXPECT_EQ(answer.status, 401);
    EXPECT_EQ(answer.json()["code"], "voice.webhook_unauthorized");
  }
  EXPECT_EQ(occupants(lounge), Names{});
  EXPECT_EQ(as_bob.drain(), Names{});

  // Properly signed events for bob's receiver identity, an unknown user and an unknown room still
  // answer 204, but none of them adds anybody.
  EXPECT_EQ(event("participant_joined", lounge, bob.id + "-rx").status, 204);
  EXPECT_EQ(event("participant_joined", lounge, "not-a-user").status, 204);
  EXPECT_EQ(event("participant_joined", "not-a-channel", bob.id).status, 204);
  EXPECT_EQ(occupants(lounge), Names{}) << "receivers, strangers and unknown rooms are not occupants";

  EXPECT_EQ(event("participant_joined", lounge, bob.id).status, 204);
  EXPECT_EQ(event("participant_joined", lounge, ada.id).status, 204);
  // Occupants keep join order, bob then ada. The event to bob carries his display name and a null
  // avatarUrl.
  EXPECT_EQ(occupants(lounge), (Names{bob.id, ada.id}));
  auto change = as_bob.next("VoiceStateChanged");
  EXPECT_EQ(change, (json{{"action", "joined"}, {"channelId", lounge}, {"userId", bob.id}, {"displayName", "bob"}, {"avatarUrl", nullptr}}));
  // A later join answer lists both current participants.
  EXPECT_EQ(ok(ada, "POST", "/channels/" + lounge + "/voice/join")["participants"].size(), 2u);

  EXPECT_EQ(event("participant_left", lounge, bob.id).status, 204);
  EXPECT_EQ(occupants(lounge), Names{ada.id});
  // room_finished empties the room even though ada was still listed. Bob's join was consumed
  // earlier, so the three events left for him are ada's join, bob's leave and the one for
  // room_finished.
  EXPECT_EQ(event("room_finished", lounge, "").status, 204);
  EXPECT_EQ(occupants(lounge), Names{});
  EXPECT_EQ(as_bob.drain(), (Names{"VoiceStateChanged", "VoiceStateChanged", "VoiceStateChanged"}));
}

TEST_F(Voice, VoiceStateChangesReachOnlyMembersWhoSeeTheChannel) {
  auto backstage = channel("Backstage", "voice");
  // A Member override hides Backstage from bob alone, while ada still sees it.
  ok(ada, "PUT", "/servers/" + server + "/channels/" + backstage + "/permissions",
     {{"overrides", {{{"targetType", "Member"}, {"targetUserId", bob.id}, {"allowPermissions", json::array()}, {"denyPermissions", {"ViewChannel"}}}}}});
  GroupClient as_ada(*http_, ada.token);
  GroupClient as_bob(*http_, bob.token);
  event("participant_joined", backstage, ada.id);
  EXPECT_EQ(as_ada.next("VoiceStateChanged")["channelId"], backstage);
  EXPECT_EQ(as_bob.drain(), Names{});
  // Bob's voice-state listing leaves out the hidden channel altogether, not just its participants.
  for (const auto& entry : ok(bob, "GET", "/servers/" + server + "/voice-state")) {
    EXPECT_NE(entry["channelId"], backstage);
  }
}

TEST_F(Voice, ServerMuteFollowsTheHierarchyAndTellsOnlyTheTarget) {
  auto cem = user("cem");
  // Cem joins through an invite so that bob and cem can both hold Moderators and be of equal rank.
  auto code = ok(ada, "POST", "/servers/" + server + "/invites", json::object())["code"].get<std::string>();
  ok(cem, "POST", "/invites/" + code + "/join");
  auto moderators = create_role(ada, server, "Moderators", {"MuteMembers", "MoveMembers"});
  give_roles(ada, server, bob, {moderators});
  give_roles(ada, server, cem, {moderators});
  auto mute = [&](const TestUser& who, const TestUser& target, bool muted) {
    return call(who, "PUT", "/servers/" + server + "/members/" + target.id + "/mute", {{"isMuted", muted}});
  };
  expect_error(mute(bob, cem, true), 403, "messages.operation_forbidden");  // equal rank
  expect_error(mute(bob, ada, true), 403, "messages.operation_forbidden");  // the owner
  expect_error(mute(bob, bob, true), 403, "messages.operation_forbidden");  // oneself
  // Even the owner cannot mute themselves.
  expect_error(mute(ada, ada, true), 403, "messages.operation_forbidden");
  // isMuted must be a JSON boolean, so a string gives 400; an unknown member id gives 404.
  expect_error(call(ada, "PUT", "/servers/" + server + "/members/" + bob.id + "/mute", {{"isMuted", "yes"}}), 400, "request.field_invalid");
  expect_error(call(ada, "PUT", "/servers/" + server + "/members/nobody/mute", {{"isMuted", true}}), 404, "moderation.member_not_found");

  GroupClient as_ada(*http_, ada.token);
  GroupClient as_bob(*http_, bob.token);
  EXPECT_EQ(mute(ada, bob, true).status, 204);
  // The mute event reaches only the target, with the server id and the new state; ada, who issued
  // it, gets nothing.
  EXPECT_EQ(as_bob.next("ServerMuteStateChanged"), (json{{"serverId", server}, {"isMuted", true}}));
  EXPECT_EQ(as_ada.drain(), Names{});
  for (const auto& member : ok(ada, "GET", "/servers/" + server + "/members")) {
    if (member["userId"] == bob.id) {
      EXPECT_EQ(member["isMuted"], true);
    }
  }
  // While server-muted, bob's own request to turn on his microphone in a channel he occupies is
  // refused.
  event("participant_joined", lounge, bob.id);
  expect_error(call(bob, "PUT", "/channels/" + lounge + "/voice/microphone", {{"enabled", true}}), 403, "voice.microphone_blocked");
  EXPECT_EQ(mute(ada, bob, false).status, 204);
  EXPECT_EQ(as_bob.next("ServerMuteStateChanged")["isMuted"], false);
}

TEST_F(Voice, MoveRequestsGoToTheMovedMemberOnly) {
  auto cem = user("cem");
  // Bob holds only MoveMembers, and cem is no member of this server.
  auto mover = create_role(ada, server, "Movers", {"MoveMembers"});
  give_roles(ada, server, bob, {mover});
  auto text = channel("general", "text");
  auto locked = channel("Locked", "voice");
  deny_everyone(locked, {"Connect"});
  auto move = [&](const TestUser& who, const TestUser& target, const json& channel_id) {
    return call(who, "PUT", "/servers/" + server + "/members/" + target.id + "/voice-channel", {{"channelId", channel_id}});
  };
  // The not-in-voice check fails before anything else, so signed webhooks put bob and ada into the
  // lounge before the channel checks.
  expect_error(move(ada, bob, stage), 400, "moderation.move_target_member_not_in_voice");
  event("participant_joined", lounge, bob.id);
  event("participant_joined", lounge, ada.id);
  expect_error(move(ada, bob, "no-such-channel"), 404, "moderation.move_target_channel_not_found");
  // A text channel and a voice channel the target may not Connect to are both refused as invalid
  // targets, while a null channelId fails request validation.
  expect_error(move(ada, bob, text), 400, "moderation.move_target_channel_invalid");
  expect_error(move(ada, bob, locked), 400, "moderation.move_target_channel_invalid");
  expect_error(move(ada, bob, nullptr), 400, "request.field_invalid");
  expect_error(move(bob, ada, stage), 403, "messages.operation_forbidden");  // the owner
  // A non-member gets 404 for the server, not 403.
  expect_error(move(cem, bob, stage), 404, "moderation.server_not_found");

  GroupClient as_ada(*http_, ada.token);
  GroupClient as_bob(*http_, bob.token);
  EXPECT_EQ(move(ada, bob, stage).status, 204);
  // Only bob, the moved member, receives the request, naming his current channel and the target;
  // ada gets nothing.
  EXPECT_EQ(as_bob.next("VoiceChannelMoveRequested"), (json{{"fromChannelId", lounge}, {"toChannelId", stage}}));
  EXPECT_EQ(as_ada.drain(), Names{});
  EXPECT_EQ(move(bob, bob, stage).status, 204) << "moving oneself needs only the permission";
  EXPECT_EQ(as_bob.next("VoiceChannelMoveRequested")["toChannelId"], stage);
}

}  // namespace
}  // namespace quorvel::testing
