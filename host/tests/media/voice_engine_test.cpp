// The GStreamer voice engine against a real LiveKit server and a private PulseAudio, inside the
// test's loopback-only network namespace. Remote peers are plain GStreamer pipelines built on
// the same LiveKit elements.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "media/harness.hpp"
#include "media/voice_engine.hpp"

namespace quorvel::media::testing {
namespace {

// Reads the server path once and keeps it in a static, so each later call returns the same
// pointer; the QUORVEL_LIVEKIT_SERVER environment variable, when set, overrides the build-time
// QUORVEL_LIVEKIT_SERVER value.
const char* livekit_binary() {
  static std::string path = [] {
    const char* configured = std::getenv("QUORVEL_LIVEKIT_SERVER");
    return std::string(configured ? configured : QUORVEL_LIVEKIT_SERVER);
  }();
  return path.c_str();
}

bool port_open(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool open = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return open;
}

// Returns an empty string when the file cannot be opened, because both iterators then compare
// equal at once.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One LiveKit server and one sound server for the whole program.
class Servers : public ::testing::Environment {
 public:
  // Runs once before the first test, because main registers this object as a global environment.
  void SetUp() override {
    const auto& dir = folder.path();
    // The engine and the test pipelines reach only this sound server.
    setenv("PULSE_SERVER", ("unix:" + (dir / "native").string()).c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    // `-n` skips the default configuration, so only the modules listed here load: the anonymous
    // unix socket and the two null sinks. HOME also points into the folder.
    pulse = std::make_unique<Process>(
        std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                 "--system=false", "--log-target=stderr",
                                 "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + (dir / "native").string(),
                                 "-L", "module-null-sink sink_name=speakers",
                                 "-L", "module-null-sink sink_name=mic"},
        dir / "pulse.log", std::vector<std::string>{"HOME=" + dir.string()});
    std::ofstream(dir / "livekit.yaml") << "port: " << LiveKit::port << "\n"
                                        << "bind_addresses: [127.0.0.1]\n"
                                        << "rtc:\n  tcp_port: 7881\n  udp_port: 7882\n  node_ip: 127.0.0.1\n"
                                        << "  use_external_ip: false\n  enable_loopback_candidate: true\n"
                                        << "keys:\n  " << LiveKit::key << ": " << LiveKit::secret << "\n"
                                        << "room:\n  auto_create: true\n  empty_timeout: 60\n  enable_remote_unmute: true\n"
                                        << "logging:\n  level: info\n";
    start_livekit();
    // Both checks use eventually's default 15 s limit; the second runs only if the sound server
    // answered `pactl info`.
    const bool ready = eventually([] { return std::system("pactl info >/dev/null 2>&1") == 0; }) &&
                       eventually([] { return port_open(LiveKit::port); });
    if (!ready) {
      // Only the first LiveKit log exists at this point, since start_livekit has run once.
      std::cerr << read_file(dir / "pulse.log") << read_file(dir / "livekit-1.log");
      FAIL() << "the sound server or LiveKit did not start";
    }
  }

  // Each start increments `starts` and logs to its own file (livekit-1.log, livekit-2.log, …), so
  // a restart never overwrites the log of an earlier run.
  void start_livekit() {
    const auto& dir = folder.path();
    livekit = std::make_unique<Process>(
        std::vector<std::string>{livekit_binary(), "--config", (dir / "livekit.yaml").string()},
        dir / ("livekit-" + std::to_string(++starts) + ".log"));
  }

  // A server that drops everyone at once, as a crash or a lost network would.
  void stop_livekit() {
    // SIGKILL, so clients get no orderly goodbye and must detect the loss themselves.
    livekit->stop(true);
    livekit.reset();
  }

  // The processes are stopped first; their logs are then printed only when at least one test
  // failed, one for each start.
  void TearDown() override {
    livekit.reset();
    pulse.reset();
    if (::testing::UnitTest::GetInstance()->failed_test_count() > 0) {
      for (int i = 1; i <= starts; ++i) {
        std::cerr << "--- LiveKit log " << i << "\n" << read_file(folder.path() / ("livekit-" + std::to_string(i) + ".log"));
      }
    }
  }

  TempDir folder;
  int starts = 0;
  std::unique_ptr<Process> pulse;
  std::unique_ptr<Process> livekit;
};

// Set in main before the tests run; tests use it to stop and restart LiveKit.
Servers* servers = nullptr;

class VoiceEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The whole test is skipped rather than failed when no server binary is present.
    if (!std::filesystem::exists(livekit_binary())) GTEST_SKIP() << "no LiveKit server at " << livekit_binary();
    // A room named after the test keeps each test's participants apart; the server creates it on
    // first join.
    room = std::string("channel-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    engine = create_gstreamer_voice_engine(events, {.loopback_candidate = true});
  }

  JoinRequest join_request(const std::string& identity) {
    JoinRequest request;
    request.url = LiveKit().url;
    request.identity = identity;
    // The publisher may not subscribe: that makes its sending connection the one the server
    // waits for before it counts the participant as present.
    request.token = livekit_token(room, identity, "Display " + identity, {{"canSubscribe", false}});
    // The receiving connection gets its own identity (`alice` becomes `alice-rx`); it is hidden
    // and may not publish, so other clients do not see it as a second participant.
    request.subscriber_token = livekit_token(room, identity + "-rx", identity,
                                             {{"hidden", true}, {"canPublish", false}});
    // The engine captures the monitor of the "mic" null sink and plays into "speakers", the two
    // sinks the sound server was started with.
    request.input_device = "mic.monitor";
    request.output_device = "speakers";
    return request;
  }

  // The kind must match. When `key` is given, that field must also equal `value`; a missing field
  // reads as an empty string and so does not match a non-empty value.
  static bool is(const Json& event, const char* kind, const char* key = nullptr, const char* value = nullptr) {
    if (event.value("kind", "") != kind) return false;
    return !key || event.value(key, "") == value;
  }

  std::string room;
  EventLog events;
  std::unique_ptr<VoiceEngine> engine;
};

TEST_F(VoiceEngineTest, RemoteVoiceIsAnnouncedReportedSpeakingAndPlayed) {
  const auto session = engine->join(join_request("alice"));
  ASSERT_TRUE(events.wait_for_kind("connected"));
  // The level interval is in nanoseconds, so 50000000 gives one reading every 50 ms of what the
  // engine plays into "speakers".
  Pipeline speakers("pulsesrc device=speakers.monitor ! audioconvert ! level interval=50000000 ! fakesink sync=false");
  speakers.play();
  // Bob may not subscribe, so his pipeline only publishes the tone.
  auto bob = tone_publisher(LiveKit().url, livekit_token(room, "bob", "Bob", {{"canSubscribe", false}}));

  const auto joined = events.wait_for([](const Json& e) { return is(e, "participant-joined", "identity", "bob"); });
  ASSERT_TRUE(joined) << bob->error().value_or("");
  EXPECT_EQ(joined->value("name", ""), "Bob");
  // The event carries the same session number that join returned.
  EXPECT_EQ(joined->value("session", 0u), session);
  EXPECT_TRUE(events.wait_for([](const Json& e) { return is(e, "speaking", "identity", "bob") && e["speaking"] == true; }));
  EXPECT_TRUE(speakers.wait_level(true)) << "bob's tone does not reach the output device";
  // Neither alice's hidden receiving identity nor alice herself may appear as a remote
  // participant.
  for (const Json& event : events.all()) {
    EXPECT_NE(event.value("identity", ""), "alice-rx") << "the hidden subscriber shows up: " << event.dump();
    if (is(event, "participant-joined")) {
      EXPECT_NE(event.value("identity", ""), "alice") << "own voice played back";
    }
  }

  // Muting one remote locally, then the whole output, silences it; each undo brings it back.
  engine->set_participant_muted("bob", true);
  EXPECT_TRUE(speakers.wait_level(false));
  engine->set_participant_muted("bob", false);
  EXPECT_TRUE(speakers.wait_level(true));
  // Volume 0 has to silence bob just as a mute does. The return to 1.0 is not awaited on its own;
  // the final check after deafening ends on loud again.
  engine->set_participant_volume("bob", 0.0);
  EXPECT_TRUE(speakers.wait_level(false));
  engine->set_participant_volume("bob", 1.0);
  engine->set_deafened(true);
  EXPECT_TRUE(speakers.wait_level(false));
  engine->set_deafened(false);
  EXPECT_TRUE(speakers.wait_level(true));

  // Later waits start at this index, so events from before bob left cannot satisfy them.
  const auto before_leave = events.size();
  bob.reset();
  EXPECT_TRUE(events.wait_for([](const Json& e) { return is(e, "participant-left", "identity", "bob"); }, before_leave));
  EXPECT_TRUE(events.wait_for([](const Json& e) { return is(e, "speaking", "identity", "bob") && e["speaking"] == false; }, before_leave));
}

// A voice that was already talking when the window joined reaches the mixer mid-stream; each
// rejoin meets it at a different point of its stream, and each must be played.
TEST_F(VoiceEngineTest, AVoiceAlreadyTalkingAtJoinIsPlayedOnEveryJoin) {
  auto bob = tone_publisher(LiveKit().url, livekit_token(room, "bob", "Bob", {{"canSubscribe", false}}));
  // A hidden listener confirms that bob's tone is flowing through the room before alice ever
  // joins, so each join meets a stream that is already running.
  auto watcher = listener(LiveKit().url, livekit_token(room, "watcher", "Watcher", {{"hidden", true}}));
  ASSERT_TRUE(watcher->wait_level(true, 20s, "bob")) << bob->error().value_or("bob is not talking");
  Pipeline speakers("pulsesrc device=speakers.monitor ! audioconvert ! level interval=50000000 ! fakesink sync=false");
  speakers.play();
  for (int round = 0; round < 4; ++round) {
    // Each round must first see silence after the previous leave; otherwise the loud reading below
    // could still come from the round before.
    ASSERT_TRUE(speakers.wait_level(false)) << "round " << round;
    const auto from = events.size();
    engine->join(join_request("alice"));
    ASSERT_TRUE(events.wait_for([](const Json& e) { return is(e, "participant-joined", "identity", "bob"); }, from))
        << "round " << round;
    EXPECT_TRUE(speakers.wait_level(true, 10s)) << "bob is not played in round " << round;
    // The same engine leaves and rejoins four times, so each join builds its receiving side anew.
    engine->leave();
    ASSERT_TRUE(events.wait_for_kind("disconnected", from)) << "round " << round;
  }
}

TEST_F(VoiceEngineTest, MicrophoneReachesOthersUntilTurnedOffAndLeaveEndsTheSession) {
  // The tone is played into the "mic" sink, whose monitor is the engine's input device from
  // join_request.
  Pipeline microphone("audiotestsrc is-live=true wave=sine freq=330 volume=0.5 ! audioconvert ! pulsesink device=mic");
  microphone.play();
  const auto session = engine->join(join_request("alice"));
  auto carol = listener(LiveKit().url, livekit_token(room, "carol", "Carol"));

  // The listener tags each remote voice with its identity, so this wait measures alice's stream
  // only.
  ASSERT_TRUE(carol->wait_level(true, 20s, "alice")) << carol->error().value_or("no audio from alice");
  EXPECT_TRUE(events.wait_for([](const Json& e) { return is(e, "speaking", "identity", "alice") && e["speaking"] == true; }));

  const auto before_off = events.size();
  engine->set_microphone(false);
  EXPECT_TRUE(carol->wait_level(false, 20s, "alice")) << "a turned-off microphone still sends sound";
  EXPECT_TRUE(events.wait_for([](const Json& e) { return is(e, "speaking", "identity", "alice") && e["speaking"] == false; }, before_off));
  engine->set_microphone(true);
  EXPECT_TRUE(carol->wait_level(true, 20s, "alice"));

  engine->leave();
  const auto ended = events.wait_for_kind("disconnected");
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->value("reason", ""), "left");
  EXPECT_EQ(ended->value("session", 0u), session);
  // After the leave there is no session, so the second leave and the microphone change must add no
  // events.
  const auto after = events.size();
  engine->leave();  // nothing running: no second event, no failure
  engine->set_microphone(false);
  EXPECT_EQ(events.size(), after);
}

// Pink noise (Paul Kellet's filter over a fixed pseudo-random sequence) as 48 kHz mono 16-bit
// PCM, about -30 dBFS.
void write_pink_noise(const std::filesystem::path& path, int seconds) {
  // For 30 seconds this is 1,440,000 samples, or 2,880,000 data bytes at 2 bytes each.
  const std::uint32_t samples = 48000u * static_cast<std::uint32_t>(seconds);
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  // The RIFF size counts everything after this field: the 36 bytes of header that follow plus the
  // data. For 30 s that is 2,880,036.
  u32(36 + samples * 2);
  out.write("WAVEfmt ", 8);
  // The format chunk is 16 bytes: PCM (1), one channel, 48000 Hz, a byte rate of 96000 (48000 ×
  // 2), a block size of 2 and 16 bits per sample.
  u32(16);
  u16(1);
  u16(1);
  u32(48000);
  u32(96000);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(samples * 2);
  std::uint64_t seed = 12345;
  double b[7] = {};
  for (std::uint32_t i = 0; i < samples; ++i) {
    // A linear congruential step modulo 2^31 from a fixed seed, so every run writes the same
    // noise.
    seed = (seed * 1103515245 + 12345) % 2147483648;
    // Maps the state from [0, 2^31) onto [-1, 1).
    const double w = static_cast<double>(seed) / 2147483648.0 * 2 - 1;
    b[0] = 0.99886 * b[0] + w * 0.0555179;
    b[1] = 0.99332 * b[1] + w * 0.0750759;
    b[2] = 0.969 * b[2] + w * 0.153852;
    b[3] = 0.8665 * b[3] + w * 0.3104856;
    b[4] = 0.55 * b[4] + w * 0.5329522;
    b[5] = -0.7616 * b[5] - w * 0.016898;
    // b[6] still holds the previous sample's term here; it is updated only after the sum, so
    // moving the next line above this one changes the filter.
    const double value = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362) * 0.08;
    b[6] = w * 0.115926;
    // The value is clamped to [-1, 1] and scaled to a signed 16-bit sample, then passed through
    // int16 so the uint16 writer gets its two's-complement bits. For example, -0.5 gives
    // lround(-16383.5) = -16384, written as 0xC000.
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767))));
  }
}

// Noise suppression, on by default: steady noise alone arrives at the receiver cut; switched
// off in the running session, the same noise comes through, without a rejoin. How far the
// suppressor cuts pure noise differs from one session to the next here, from 4 dB to more than
// 50 dB with the same noise (the echo canceller is not the cause), so this holds it to a plain,
// audible cut.
TEST_F(VoiceEngineTest, NoiseSuppressionCutsNoiseAtTheReceiverAndSwitchesLive) {
  // The same noise every run, from a fixed seed, long enough for the whole test.
  TempDir folder;
  // The folder and its file are removed when the test ends.
  const auto noise = folder.path() / "pink.wav";
  write_pink_noise(noise, 30);
  // The 30-second file outlasts the measurements, so the microphone never runs out mid-test.
  Pipeline microphone("filesrc location=" + noise.string() + " ! wavparse ! audioconvert ! audioresample ! pulsesink device=mic");
  microphone.play();
  engine->join(join_request("alice"));
  auto carol = listener(LiveKit().url, livekit_token(room, "carol", "Carol"));
  // mean_level returns -100 when nothing was measured, so any higher value shows that carol has
  // started receiving alice.
  ASSERT_TRUE(eventually([&] { return carol->mean_level(200ms, "alice") > -100.0; }, 20s))
      << carol->error().value_or("nothing from alice");
  // Measured first, because suppression is on by default; the plain level is measured only after
  // it is switched off in the same session.
  const double suppressed = carol->mean_level(2s, "alice");
  engine->set_noise_suppression(false);
  ASSERT_TRUE(carol->wait_level(true, 10s, "alice")) << "the noise does not come through with suppression off";
  const double plain = carol->mean_level(2s, "alice");
  // A cut of at least 3 dB is required, below the smallest cut seen in practice.
  EXPECT_LE(suppressed, plain - 3.0) << "noise alone: " << plain << " dBFS plain, " << suppressed << " suppressed";
  // With a zero limit there is no waiting, so this checks only the events logged so far: the
  // switch must not have ended the session.
  EXPECT_FALSE(events.wait_for_kind("disconnected", 0, 0ms));
}

TEST_F(VoiceEngineTest, AJoinThatCannotConnectEndsWithAnErrorAndTheEngineStaysUsable) {
  struct Case {
    const char* name;
    std::function<void(JoinRequest&)> spoil;
  };
  // Each case breaks one part of an otherwise valid request: the tokens, the server address (port
  // 9) or the input device.
  const Case cases[] = {
      {"forged token", [](JoinRequest& r) { r.token = r.subscriber_token = "not-a-token"; }},
      {"nobody listening", [](JoinRequest& r) { r.url = "ws://127.0.0.1:9"; }},
      {"missing microphone", [](JoinRequest& r) { r.input_device = "no-such-device"; }},
  };
  // The cases reuse one engine, so each later case also shows that an earlier failure left it
  // usable.
  for (const auto& c : cases) {
    JoinRequest request = join_request("dave");
    c.spoil(request);
    const auto from = events.size();
    const auto session = engine->join(request);
    const auto ended = events.wait_for_kind("disconnected", from);
    ASSERT_TRUE(ended) << c.name;
    EXPECT_EQ(ended->value("reason", ""), "error") << c.name;
    EXPECT_EQ(ended->value("session", 0u), session) << c.name;
    EXPECT_FALSE(ended->value("message", "").empty()) << c.name;
    // A failed join must never have reported itself as connected.
    EXPECT_FALSE(events.wait_for_kind("connected", from, 0ms)) << c.name;
  }
  // This request has to be refused by join itself with a VoiceError, instead of starting a session
  // that ends with an error event.
  EXPECT_THROW(engine->join([&] {
    JoinRequest request = join_request("dave");
    request.ice_servers = {{{"http://example.invalid"}, std::nullopt, std::nullopt}};
    return request;
  }()), VoiceError);

  // A second join replaces the first: the first session ends as left, the second connects.
  const auto from = events.size();
  // The second join follows at once, without a leave, and gets a different session number.
  const auto first = engine->join(join_request("dave"));
  const auto second = engine->join(join_request("dave"));
  EXPECT_NE(first, second);
  const auto ended = events.wait_for([&](const Json& e) { return is(e, "disconnected") && e["session"] == first; }, from);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->value("reason", ""), "left");
  EXPECT_TRUE(events.wait_for([&](const Json& e) { return is(e, "connected") && e["session"] == second; }, from));
}

TEST_F(VoiceEngineTest, ADroppedServerIsRejoinedAndOneThatStaysAwayEndsTheSession) {
  const auto session = engine->join(join_request("erin"));
  ASSERT_TRUE(events.wait_for_kind("connected"));
  auto from = events.size();
  // The server is killed, so the engine must notice the loss itself; it reports reconnecting and a
  // lost quality.
  servers->stop_livekit();
  ASSERT_TRUE(events.wait_for_kind("reconnecting", from));
  EXPECT_TRUE(events.wait_for([](const Json& e) { return is(e, "quality", "quality", "lost"); }, from));
  servers->start_livekit();
  // Rejoining may take longer than the default wait, so 30 s is allowed.
  const auto back = events.wait_for_kind("connected", from, 30s);
  ASSERT_TRUE(back) << "no rejoin after the server came back";
  // A successful rejoin keeps the same session instead of starting a new one.
  EXPECT_EQ(back->value("session", 0u), session);

  from = events.size();
  servers->stop_livekit();
  // This time the server stays away, and the engine must give up within 60 s and end the session
  // with an error.
  const auto ended = events.wait_for_kind("disconnected", from, 60s);
  // The restart comes before the assertions, because a failing ASSERT would return from the test
  // and leave the next test without a server.
  servers->start_livekit();
  // The next test joins at once.
  EXPECT_TRUE(eventually([] { return port_open(LiveKit::port); }));
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->value("reason", ""), "error");
  EXPECT_EQ(ended->value("session", 0u), session);
  EXPECT_FALSE(events.wait_for_kind("connected", from, 0ms));
}

// A moderator's mute of another participant's published microphone reaches the window as that
// participant's track state, as it reaches every other client.
TEST_F(VoiceEngineTest, AnotherParticipantsMuteAtTheServerIsReported) {
  engine->join(join_request("alice"));
  ASSERT_TRUE(events.wait_for_kind("connected"));
  auto bob = tone_publisher(LiveKit().url, livekit_token(room, "bob", "Bob", {{"canSubscribe", false}}));
  // Bob's microphone is reported unmuted once his tone is published.
  ASSERT_TRUE(events.wait_for([](const Json& e) { return is(e, "track-muted", "identity", "bob") && e["muted"] == false; }))
      << bob->error().value_or("");
  std::string track;
  // Bob's track id comes from the server; if he had several tracks, the last one listed would win.
  for (const Json& p : room_service(room, "ListParticipants", {{"room", room}}).value("participants", Json::array())) {
    if (p.value("identity", "") != "bob") continue;
    for (const Json& t : p.value("tracks", Json::array())) track = t.value("sid", "");
  }
  ASSERT_FALSE(track.empty());
  for (const bool muted : {true, false}) {
    const auto from = events.size();
    room_service(room, "MutePublishedTrack", {{"room", room}, {"identity", "bob"}, {"track_sid", track}, {"muted", muted}});
    const auto change = events.wait_for([&](const Json& e) {
      // The default is the opposite of `muted`, so an event without a `muted` field never matches.
      return is(e, "track-muted", "identity", "bob") && e.value("muted", !muted) == muted;
    }, from);
    ASSERT_TRUE(change) << "no report of bob's track " << (muted ? "muted" : "unmuted");
    EXPECT_EQ(change->value("source", ""), "microphone");
  }
}

// Removed by the server (kicked, moved elsewhere, channel deleted) is the end of the session,
// not a drop to recover from.
TEST_F(VoiceEngineTest, ARemovalByTheServerEndsTheSessionWithoutRejoining) {
  const auto session = engine->join(join_request("frank"));
  ASSERT_TRUE(events.wait_for_kind("connected"));
  const auto from = events.size();
  // The server removes frank; the engine must treat this as final, with reason "server" and no
  // attempt to rejoin.
  room_service(room, "RemoveParticipant", {{"room", room}, {"identity", "frank"}});
  const auto ended = events.wait_for_kind("disconnected", from);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->value("reason", ""), "server");
  EXPECT_EQ(ended->value("session", 0u), session);
  EXPECT_FALSE(events.wait_for_kind("reconnecting", from, 0ms));
  EXPECT_FALSE(events.wait_for_kind("connected", from, 0ms));
  const Json left = room_service(room, "ListParticipants", {{"room", room}});
  for (const Json& p : left.value("participants", Json::array())) {
    EXPECT_NE(p.value("identity", ""), "frank") << "the window came back after being removed";
  }
}

TEST_F(VoiceEngineTest, ListsTheSoundServersDevicesAndRefusesUnknownOnes) {
  const DeviceList devices = engine->list_devices();
  // A device counts only when its id is listed and it has a non-empty label.
  const auto has = [](const std::vector<AudioDevice>& list, const std::string& id) {
    for (const auto& device : list) {
      if (device.id == id) return !device.label.empty();
    }
    return false;
  };
  EXPECT_TRUE(has(devices.inputs, "mic.monitor"));
  EXPECT_TRUE(has(devices.outputs, "speakers"));
  // The "speakers" sink itself is listed only among outputs; its monitor, not the sink, would be
  // an input.
  EXPECT_FALSE(has(devices.inputs, "speakers"));
  // An unknown input is refused, and so is an input device given as the output; leaving the input
  // unset with a known output is accepted.
  EXPECT_THROW(engine->set_devices(std::optional<std::string>{"no-such-device"}, std::nullopt), VoiceError);
  EXPECT_THROW(engine->set_devices(std::nullopt, std::optional<std::string>{"mic.monitor"}), VoiceError);
  EXPECT_NO_THROW(engine->set_devices(std::optional<std::string>{}, std::optional<std::string>{"speakers"}));
}

}  // namespace
}  // namespace quorvel::media::testing

// Google Test takes ownership of the environment once it is added; the global pointer also lets
// tests stop and restart LiveKit.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  quorvel::media::testing::servers = new quorvel::media::testing::Servers;
  ::testing::AddGlobalTestEnvironment(quorvel::media::testing::servers);
  return RUN_ALL_TESTS();
}
