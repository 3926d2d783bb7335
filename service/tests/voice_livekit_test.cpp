// Voice against a real LiveKit server and real WebRTC participants (the Go test peer). Runs in
// its own network namespace with only loopback (see CMakeLists.txt), so fixed ports are free.
#include <gtest/gtest.h>

#include <thread>

#include "domain/voice/room_service.hpp"
#include "support/hub_client.hpp"
#include "support/livekit_process.hpp"
#include "support/servers.hpp"

namespace quorvel::testing {
namespace {

using nlohmann::json;
using Names = std::vector<std::string>;

// The webhook address handed to LiveKit below is built from this port, so the service settings
// must listen on the same one.
constexpr unsigned short kServicePort = 47615;

// Made before the service, which needs its address and keys.
struct LiveKitFirst {
  LiveKitProcess livekit_{"http://127.0.0.1:" + std::to_string(kServicePort) + "/livekit/webhook"};
};

// Base order matters: LiveKitFirst is listed before ServerDomainTest, so livekit_ already exists
// when the settings callback passed to ServerDomainTest reads its URL and key file.
class VoiceWithLiveKit : protected LiveKitFirst, public ServerDomainTest {
 protected:
  VoiceWithLiveKit()
      : ServerDomainTest(false, {}, [this](ServiceSettings& settings) {
          settings.port = kServicePort;
          settings.livekit_url = livekit_.url();
          settings.livekit_keys_file = livekit_.keys_file();
          // A one-second reconciliation lets the restart test see occupancy corrected well inside
          // the roughly 15 seconds that occupants_become polls.
          settings.livekit_reconcile_interval = std::chrono::seconds(1);
        }) {}

  void SetUp() override {
    // Skips rather than fails when the binary is absent. LiveKit is started only after that check,
    // and the users, server and voice channel are created fresh for each test.
    if (!livekit_server_binary()) GTEST_SKIP() << "the LiveKit server is not built (.tools/bin/livekit-server): run scripts/install-deps.sh";
    livekit_.start();
    ada = user("ada");
    bob = user("bob");
    server = server_with(ada, {bob});
    lounge = ok(ada, "POST", "/servers/" + server + "/channels", {{"name", "Lounge"}, {"type", "voice"}})["id"].get<std::string>();
  }

  // Gets a join answer from the service and connects a test peer with its URL and main token;
  // publish decides whether the peer sends a microphone track. A peer that never reports
  // "connected" records a failure with the LiveKit log, but it is still returned.
  std::unique_ptr<LiveKitPeer> join(const TestUser& who, const std::string& channel_id, bool publish) {
    auto answer = ok(who, "POST", "/channels/" + channel_id + "/voice/join");
    auto peer = std::make_unique<LiveKitPeer>(answer["url"], answer["token"], publish);
    EXPECT_NE(peer->wait_for("connected"), "") << who.name << " never connected to LiveKit:\n" << livekit_.log();
    return peer;
  }

  // Reads the server's voice state as ada and keeps the user ids of one channel in the order the
  // service lists them, so comparisons against it are order-sensitive.
  Names occupants(const std::string& channel_id) {
    Names ids;
    for (const auto& entry : ok(ada, "GET", "/servers/" + server + "/voice-state")) {
      if (entry["channelId"] != channel_id) continue;
      for (const auto& participant : entry["participants"]) ids.push_back(participant["userId"]);
    }
    return ids;
  }

  // Occupancy follows LiveKit asynchronously (webhooks, reconciliation): wait for it to settle.
  bool occupants_become(const std::string& channel_id, const Names& expected) {
    // Polls up to 300 times, 50 ms apart, which is about 15 seconds, and compares the whole
    // ordered list each time.
    for (int attempt = 0; attempt < 300; ++attempt) {
      if (occupants(channel_id) == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "occupancy stayed " << json(occupants(channel_id)).dump();
    return false;
  }

  // Asks LiveKit's room service directly with the test server's own keys, bypassing the service.
  // Voice channel rooms are named "channel-" plus the channel id.
  domain::voice::ParticipantInfo participant(const std::string& channel_id, const std::string& identity) {
    domain::voice::LiveKitTokens tokens(livekit_.api_key(), livekit_.api_secret(), domain::system_clock());
    domain::voice::RoomService rooms("http://127.0.0.1:7880", tokens);
    return rooms.get_participant("channel-" + channel_id, identity);
  }

  TestUser ada, bob;
  std::string server, lounge;
};

TEST_F(VoiceWithLiveKit, OccupancyFollowsParticipantsJoiningAndLeavingLiveKit) {
  GroupClient as_ada(*http_, ada.token);
  auto bobs_peer = join(bob, lounge, false);
  ASSERT_TRUE(occupants_become(lounge, {bob.id}));
  auto joined = as_ada.next("VoiceStateChanged");
  EXPECT_EQ(joined["action"], "joined");
  EXPECT_EQ(joined["userId"], bob.id);
  EXPECT_EQ(joined["displayName"], "bob");

  // The hidden receiving participant of a desktop client never counts.
  auto answer = ok(bob, "POST", "/channels/" + lounge + "/voice/join");
  // Connects with subscriberToken instead of token, so bob now has two LiveKit participants; the
  // expected list below still holds bob only once.
  LiveKitPeer receiver(answer["url"], answer["subscriberToken"], false);
  ASSERT_NE(receiver.wait_for("connected"), "");
  auto adas_peer = join(ada, lounge, false);
  ASSERT_TRUE(occupants_become(lounge, {bob.id, ada.id}));

  // Leave answers 204, and LiveKit then drops bob's participant, which his peer reports as
  // "removed".
  EXPECT_EQ(call(bob, "POST", "/channels/" + lounge + "/voice/leave").status, 204);
  EXPECT_NE(bobs_peer->wait_for("removed"), "") << "LiveKit did not remove the participant that left";
  ASSERT_TRUE(occupants_become(lounge, {ada.id}));
  // Ada's peer disconnects on its own without a leave request, so her departure can reach
  // occupancy only through LiveKit.
  adas_peer->leave();
  ASSERT_TRUE(occupants_become(lounge, {}));
  Names actions;
  // Bob's join was already consumed above, so the next three events are ada's join, bob's leave
  // and ada's leave. The receiver's connection produced no event of its own.
  for (int i = 0; i < 3; ++i) actions.push_back(as_ada.next("VoiceStateChanged")["action"]);
  EXPECT_EQ(actions, (Names{"joined", "left", "left"}));
}

TEST_F(VoiceWithLiveKit, ServerMuteMutesThePublishedMicrophoneAtLiveKit) {
  auto bobs_peer = join(bob, lounge, true);
  // wait_for returns the matching output line, here "published " followed by the track sid, or an
  // empty string on time-out. The sid is cut out so it can be matched against LiveKit's record.
  auto published = bobs_peer->wait_for("published ");
  ASSERT_NE(published, "");
  auto track_sid = published.substr(std::string("published ").size());
  ASSERT_TRUE(occupants_become(lounge, {bob.id}));

  GroupClient as_ada(*http_, ada.token);
  GroupClient as_bob(*http_, bob.token);
  // The mute answer has an empty JSON body. Bob gets a ServerMuteStateChanged event, and ada, who
  // muted him, gets nothing.
  EXPECT_EQ(ok(ada, "PUT", "/servers/" + server + "/members/" + bob.id + "/mute", {{"isMuted", true}}), json());
  EXPECT_EQ(as_bob.next("ServerMuteStateChanged")["isMuted"], true);
  EXPECT_EQ(as_ada.drain(), Names{});
  // LiveKit itself reports bob's only track as muted, and the peer sees the mute on that same sid,
  // so the mute acts at the media server and not only in the service's records.
  auto info = participant(lounge, bob.id);
  ASSERT_EQ(info.tracks.size(), 1u);
  EXPECT_EQ(info.tracks[0].sid, track_sid);
  EXPECT_TRUE(info.tracks[0].muted);
  EXPECT_NE(bobs_peer->wait_for("muted " + track_sid + " true"), "");

  // Unmuting at the server leaves the microphone to the member's own client.
  ok(ada, "PUT", "/servers/" + server + "/members/" + bob.id + "/mute", {{"isMuted", false}});
  // Right after the unmute the track is still muted at LiveKit. Only bob's own microphone requests
  // switch it, in both directions.
  EXPECT_TRUE(participant(lounge, bob.id).tracks[0].muted);
  ok(bob, "PUT", "/channels/" + lounge + "/voice/microphone", {{"enabled", true}});
  EXPECT_FALSE(participant(lounge, bob.id).tracks[0].muted);
  ok(bob, "PUT", "/channels/" + lounge + "/voice/microphone", {{"enabled", false}});
  EXPECT_TRUE(participant(lounge, bob.id).tracks[0].muted);
}

TEST_F(VoiceWithLiveKit, LeavingTheServerLeavesItsVoiceRooms) {
  auto bobs_peer = join(bob, lounge, false);
  ASSERT_TRUE(occupants_become(lounge, {bob.id}));
  // Leaving the server's membership also removes bob from LiveKit, as the peer's "removed" line
  // shows, and it empties the channel.
  ok(bob, "DELETE", "/servers/" + server + "/membership");
  EXPECT_NE(bobs_peer->wait_for("removed"), "");
  EXPECT_TRUE(occupants_become(lounge, {}));
}

TEST_F(VoiceWithLiveKit, OccupancyIsReconciledAfterLiveKitRestarts) {
  auto bobs_peer = join(bob, lounge, false);
  ASSERT_TRUE(occupants_become(lounge, {bob.id}));
  // A hard stop sends no webhook: only asking LiveKit again can show that Bob is gone.
  livekit_.kill_hard();
  // Bob's peer leaves while LiveKit is down, so no participant_left webhook is ever sent. After
  // the restart, only the periodic reconciliation can clear him from occupancy.
  bobs_peer->leave();
  livekit_.start();
  ASSERT_TRUE(occupants_become(lounge, {}));
  // A fresh join after the restart shows that the tokens the service issues still connect.
  auto adas_peer = join(ada, lounge, false);
  EXPECT_TRUE(occupants_become(lounge, {ada.id}));
}

TEST_F(VoiceWithLiveKit, ConversationCallsHaveRoomsOfTheirOwnForMembersOnly) {
  auto cem = user("cem");
  // Opens a direct conversation between ada and bob; cem stays outside it.
  auto line = ok(ada, "POST", "/conversations/direct/" + bob.id)["id"].get<std::string>();
  auto call_of = [&](const TestUser& who) {
    Names ids;
    for (const auto& p : ok(who, "GET", "/conversations/" + line + "/voice/participants")) ids.push_back(p["userId"]);
    return ids;
  };
  // Repeats the polling of occupants_become, but on the conversation's participant list as ada
  // sees it.
  auto call_becomes = [&](const Names& expected) {
    for (int attempt = 0; attempt < 300; ++attempt) {
      if (call_of(ada) == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the call stayed " << json(call_of(ada)).dump();
    return false;
  };
  GroupClient as_bob(*http_, bob.token);
  GroupClient as_cem(*http_, cem.token);

  auto answer = ok(ada, "POST", "/conversations/" + line + "/voice/join");
  // In a conversation call the answer allows the microphone but not screen sharing.
  EXPECT_EQ(answer["canShareScreen"], false);
  EXPECT_EQ(answer["canPublishMicrophone"], true);
  LiveKitPeer adas_peer(answer["url"], answer["token"], true);
  ASSERT_NE(adas_peer.wait_for("connected"), "") << livekit_.log();
  ASSERT_TRUE(call_becomes({ada.id}));
  auto joined = as_bob.next("ConversationVoiceStateChanged");
  EXPECT_EQ(joined["action"], "joined");
  EXPECT_EQ(joined["conversationId"], line);
  EXPECT_EQ(joined["userId"], ada.id);
  // The call is not a server voice channel: no channel occupancy changes.
  EXPECT_EQ(occupants(lounge), Names{});

  auto bobs = ok(bob, "POST", "/conversations/" + line + "/voice/join");
  LiveKitPeer bobs_peer(bobs["url"], bobs["token"], false);
  ASSERT_NE(bobs_peer.wait_for("connected"), "");
  ASSERT_TRUE(call_becomes({ada.id, bob.id}));
  // Ada's microphone is published in the conversation's own room.
  ASSERT_NE(adas_peer.wait_for("published "), "");
  domain::voice::LiveKitTokens tokens(livekit_.api_key(), livekit_.api_secret(), domain::system_clock());
  domain::voice::RoomService rooms("http://127.0.0.1:7880", tokens);
  // Conversation rooms are named "conversation-" plus the conversation id, apart from channel
  // rooms, and ada's only track there comes from the MICROPHONE source.
  auto info = rooms.get_participant("conversation-" + line, ada.id);
  ASSERT_EQ(info.tracks.size(), 1u);
  EXPECT_EQ(info.tracks[0].source, "MICROPHONE");

  EXPECT_EQ(call(bob, "POST", "/conversations/" + line + "/voice/leave").status, 204);
  EXPECT_NE(bobs_peer.wait_for("removed"), "");
  ASSERT_TRUE(call_becomes({ada.id}));
  EXPECT_EQ(as_cem.drain(), Names{}) << "an outsider hears nothing of the call";

  // Once bob blocks ada, his own join to the same call is refused with 403, even though he was in
  // it moments earlier.
  ok(bob, "POST", "/friends/blocks", {{"targetUserId", ada.id}});
  expect_error(call(bob, "POST", "/conversations/" + line + "/voice/join"), 403, "voice.conversation_call_blocked");
}

}  // namespace
}  // namespace quorvel::testing
