// The voice commands' argument decoding and what they hand the engine, the ICE server
// translation, and the speaking and quality readings. The engine here is a recording stand-in:
// the real one needs a media server and a sound server (host_media_tests runs it).
#include <gtest/gtest.h>

#include <map>

#include "app/host_commands.hpp"
#include "bridge/dispatcher.hpp"
#include "config/access_rights.hpp"
#include "media/commands.hpp"
#include "media/ice_servers.hpp"
#include "media/measures.hpp"
#include "media/push_to_talk.hpp"

namespace quorvel {
namespace {

using bridge::ArgumentError;
using bridge::CommandError;
using bridge::Invocation;
using bridge::Json;

class RecordingEngine : public media::VoiceEngine {
 public:
  std::uint64_t join(const media::JoinRequest& request) override {
    joined = request;
    return 7;
  }
  void leave(std::optional<std::uint64_t> session) override {
    calls.push_back(session ? "leave " + std::to_string(*session) : "leave");
  }
  void set_microphone_rule(bool allowed, bool push_to_talk) override {
    calls.push_back(std::string("rule ") + (allowed ? "allowed" : "blocked") + (push_to_talk ? " ptt" : " open"));
  }
  void set_push_to_talk_held(bool held) override { calls.push_back(held ? "held" : "let go"); }
  void set_noise_suppression(bool enabled) override { calls.push_back(std::string("noise ") + (enabled ? "on" : "off")); }
  void set_levels(std::optional<double> gain, std::optional<double> volume) override {
    calls.push_back("levels " + (gain ? std::to_string(*gain) : "-") + " " + (volume ? std::to_string(*volume) : "-"));
  }
  void set_microphone(bool enabled) override { calls.push_back(std::string("microphone ") + (enabled ? "on" : "off")); }
  void set_deafened(bool deafened) override { calls.push_back(std::string("deafened ") + (deafened ? "yes" : "no")); }
  void set_participant_volume(const std::string& identity, double volume) override {
    calls.push_back("volume " + identity + " " + std::to_string(volume));
  }
  void set_participant_muted(const std::string& identity, bool muted) override {
    calls.push_back("muted " + identity + (muted ? " yes" : " no"));
  }
  void set_devices(const std::optional<std::optional<std::string>>& input,
                   const std::optional<std::optional<std::string>>& output) override {
    const auto show = [](const std::optional<std::optional<std::string>>& d) -> std::string {
      if (!d) return "unchanged";
      return *d ? **d : "default";
    };
    if (input && *input && **input == "gone") throw media::VoiceError("unknown input device: gone");
    calls.push_back("devices " + show(input) + " " + show(output));
  }
  media::DeviceList list_devices() override { return {{{"mic.monitor", "Microphone"}}, {{"speakers", "Speakers"}}}; }

  std::optional<media::JoinRequest> joined;
  std::vector<std::string> calls;
};

Invocation call(const char* command, Json args) {
  Invocation invocation;
  invocation.window_label = "main";
  invocation.command = command;
  invocation.args = std::move(args);
  return invocation;
}

Json valid_join() {
  return {{"url", "ws://127.0.0.1:7880"},
          {"token", "publisher"},
          {"subscriberToken", "subscriber"},
          {"identity", "42"},
          {"iceServers", Json::array({{{"urls", {"stun:stun.example.org:3478"}}},
                                      {{"urls", "turn:turn.example.org:3478?transport=udp"},
                                       {"username", "u"},
                                       {"credential", "p@ss:word"}}})},
          {"microphoneEnabled", false},
          {"deafened", true},
          {"inputDeviceId", "mic.monitor"},
          {"outputDeviceId", nullptr}};
}

TEST(VoiceCommands, JoinHandsTheEngineEverythingDecoded) {
  RecordingEngine engine;
  EXPECT_EQ(media::voice_join(call("voice_join", valid_join()), engine), Json({{"session", 7}}));
  ASSERT_TRUE(engine.joined);
  const auto& request = *engine.joined;
  EXPECT_EQ(request.url, "ws://127.0.0.1:7880");
  EXPECT_EQ(request.token, "publisher");
  EXPECT_EQ(request.subscriber_token, "subscriber");
  EXPECT_EQ(request.identity, "42");
  ASSERT_EQ(request.ice_servers.size(), 2u);
  EXPECT_EQ(request.ice_servers[1].urls, std::vector<std::string>{"turn:turn.example.org:3478?transport=udp"});
  EXPECT_EQ(request.ice_servers[1].credential, "p@ss:word");
  EXPECT_FALSE(request.microphone_enabled);
  EXPECT_TRUE(request.deafened);
  EXPECT_EQ(request.input_device, "mic.monitor");
  EXPECT_FALSE(request.output_device) << "null means the desktop's default";
}

TEST(VoiceCommands, RefusesMalformedJoinsBeforeTheEngineRuns) {
  const std::pair<const char*, std::function<void(Json&)>> cases[] = {
      {"url", [](Json& a) { a.erase("url"); }},
      {"url", [](Json& a) { a["url"] = "http://127.0.0.1:7880"; }},
      {"url", [](Json& a) { a["url"] = ""; }},
      {"token", [](Json& a) { a["token"] = 5; }},
      {"token", [](Json& a) { a["token"] = ""; }},
      {"subscriberToken", [](Json& a) { a.erase("subscriberToken"); }},
      {"identity", [](Json& a) { a["identity"] = nullptr; }},
      {"iceServers", [](Json& a) { a.erase("iceServers"); }},
      {"iceServers", [](Json& a) { a["iceServers"] = "stun:x"; }},
      {"iceServers", [](Json& a) { a["iceServers"] = Json::array({{{"username", "u"}}}); }},
      {"iceServers", [](Json& a) { a["iceServers"] = Json::array({{{"urls", {1}}}}); }},
      {"iceServers", [](Json& a) { a["iceServers"][1]["credential"] = 3; }},
      {"microphoneEnabled", [](Json& a) { a["microphoneEnabled"] = "yes"; }},
      {"deafened", [](Json& a) { a.erase("deafened"); }},
      {"inputDeviceId", [](Json& a) { a["inputDeviceId"] = 3; }},
      {"outputDeviceId", [](Json& a) { a["outputDeviceId"] = ""; }},
  };
  for (const auto& [key, spoil] : cases) {
    RecordingEngine engine;
    Json args = valid_join();
    spoil(args);
    try {
      media::voice_join(call("voice_join", args), engine);
      ADD_FAILURE() << "accepted " << args.dump();
    } catch (const ArgumentError& e) {
      EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
    }
    EXPECT_FALSE(engine.joined) << args.dump();
  }
  RecordingEngine engine;
  EXPECT_THROW(media::voice_join(call("voice_join", Json::array()), engine), ArgumentError);
}

TEST(VoiceCommands, ControlCommandsDecodeStrictlyAndPassEngineRefusalsOn) {
  RecordingEngine engine;
  media::voice_set_microphone(call("voice_set_microphone", {{"enabled", false}}), engine);
  media::voice_set_deafened(call("voice_set_deafened", {{"deafened", true}}), engine);
  media::voice_set_participant_volume(call("voice_set_participant_volume", {{"identity", "7"}, {"volume", 2}}), engine);
  media::voice_set_participant_volume(call("voice_set_participant_volume", {{"identity", "7"}, {"volume", 0.5}}), engine);
  media::voice_set_participant_muted(call("voice_set_participant_muted", {{"identity", "7"}, {"muted", true}}), engine);
  media::voice_set_devices(call("voice_set_devices", {{"inputDeviceId", nullptr}}), engine);
  media::voice_set_devices(call("voice_set_devices", {{"outputDeviceId", "speakers"}}), engine);
  media::voice_set_microphone(call("voice_set_microphone", {{"enabled", true}, {"pushToTalk", true}}), engine);
  media::voice_set_noise_suppression(call("voice_set_noise_suppression", {{"enabled", false}}), engine);
  media::voice_set_levels(call("voice_set_levels", {{"inputGain", 1.5}}), engine);
  media::voice_set_levels(call("voice_set_levels", {{"outputVolume", 0}, {"inputGain", nullptr}}), engine);
  media::voice_leave(call("voice_leave", {{"session", 3}}), engine);
  media::voice_leave(call("voice_leave", Json::object()), engine);
  EXPECT_EQ(engine.calls, (std::vector<std::string>{
                              "microphone off", "deafened yes", "volume 7 2.000000", "volume 7 0.500000",
                              "muted 7 yes", "devices default unchanged", "devices unchanged speakers", "rule allowed ptt", "noise off",
                              "levels 1.500000 -", "levels - 0.000000", "leave 3", "leave"}));
  EXPECT_EQ(media::voice_list_devices(call("voice_list_devices", Json::object()), engine),
            Json::parse(R"({"inputs":[{"id":"mic.monitor","label":"Microphone"}],
                            "outputs":[{"id":"speakers","label":"Speakers"}]})"));

  const std::pair<const char*, Json> refused[] = {
      {"voice_set_microphone", Json::object()},
      {"voice_set_microphone", {{"enabled", 1}}},
      {"voice_set_microphone", {{"enabled", true}, {"pushToTalk", "yes"}}},
      {"voice_set_deafened", {{"deafened", nullptr}}},
      {"voice_set_participant_volume", {{"identity", "7"}, {"volume", 2.01}}},
      {"voice_set_participant_volume", {{"identity", "7"}, {"volume", -0.1}}},
      {"voice_set_participant_volume", {{"identity", "7"}, {"volume", "1"}}},
      {"voice_set_participant_volume", {{"identity", ""}, {"volume", 1}}},
      {"voice_set_participant_muted", {{"identity", "7"}}},
      {"voice_set_devices", {{"inputDeviceId", false}}},
      {"voice_set_noise_suppression", Json::object()},
      {"voice_set_levels", {{"inputGain", 2.5}}},
      {"voice_set_levels", {{"outputVolume", 1.1}}},
      {"voice_set_levels", {{"outputVolume", "1"}}},
      {"voice_leave", {{"session", -1}}},
      {"voice_leave", {{"session", "3"}}},
  };
  const std::map<std::string, Json (*)(const Invocation&, media::VoiceEngine&)> commands = {
      {"voice_set_microphone", media::voice_set_microphone},
      {"voice_set_deafened", media::voice_set_deafened},
      {"voice_set_participant_volume", media::voice_set_participant_volume},
      {"voice_set_participant_muted", media::voice_set_participant_muted},
      {"voice_set_devices", media::voice_set_devices},
      {"voice_set_noise_suppression", media::voice_set_noise_suppression},
      {"voice_set_levels", media::voice_set_levels},
      {"voice_leave", media::voice_leave},
  };
  const auto before = engine.calls.size();
  for (const auto& [command, args] : refused) {
    EXPECT_THROW(commands.at(command)(call(command, args), engine), ArgumentError) << command << " " << args.dump();
  }
  EXPECT_EQ(engine.calls.size(), before);
  // What the engine refuses reaches the page as a command error with the engine's text.
  try {
    media::voice_set_devices(call("voice_set_devices", {{"inputDeviceId", "gone"}}), engine);
    ADD_FAILURE();
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), "unknown input device: gone");
  }
}

// The desktop's key grabs as the push-to-talk key uses them: which keys are held, and a way to
// press one. A stand-in: real grabs need an X server (the window test presses the real key).
class RecordingShortcuts : public platform::GlobalShortcuts {
 public:
  void register_shortcuts(const std::vector<std::string>& accelerators, Handler handler) override {
    for (const auto& a : accelerators) {
      if (a == "Ctrl+Taken") throw std::runtime_error("Ctrl+Taken is taken by another application");
      grabbed[a] = handler;
    }
  }
  void unregister_shortcuts(const std::vector<std::string>& accelerators) override {
    for (const auto& a : accelerators) grabbed.erase(a);
  }
  bool available() const override { return has_keys; }
  void press(const std::string& key, bool down) { grabbed.at(key)(key, down ? State::pressed : State::released); }

  std::map<std::string, Handler> grabbed;
  bool has_keys = true;
};

TEST(VoiceCommands, ThePushToTalkKeyOpensTheMicrophoneItselfAndTellsThePage) {
  RecordingEngine engine;
  RecordingShortcuts shortcuts;
  struct Events : bridge::EventSink {
    void emit(std::string_view name, const Json& payload) override { seen.push_back({std::string(name), payload}); }
    std::vector<std::pair<std::string, Json>> seen;
  } events;
  media::PushToTalkKey key(shortcuts, engine, events);
  const auto set = [&](Json shortcut) { return key.set(call("voice_set_push_to_talk_key", {{"shortcut", shortcut}})); };

  EXPECT_EQ(set("Alt+Shift+V"), Json::parse(R"({"registered":true})"));
  shortcuts.press("Alt+Shift+V", true);
  shortcuts.press("Alt+Shift+V", false);
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"held", "let go"}));
  ASSERT_EQ(events.seen.size(), 2u);
  EXPECT_EQ(events.seen[0].first, "quorvel://push-to-talk");
  EXPECT_EQ(events.seen[0].second, Json::parse(R"({"shortcut":"Alt+Shift+V","state":"Pressed"})"));
  EXPECT_EQ(events.seen[1].second.value("state", ""), "Released");

  // The same key again changes nothing; another key replaces it and lets a held one go.
  EXPECT_EQ(set("Alt+Shift+V"), Json::parse(R"({"registered":true})"));
  shortcuts.press("Alt+Shift+V", true);
  engine.calls.clear();
  EXPECT_EQ(set("F8"), Json::parse(R"({"registered":true})"));
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"let go"}));
  EXPECT_EQ(shortcuts.grabbed.size(), 1u);
  EXPECT_TRUE(shortcuts.grabbed.contains("F8"));

  // A key someone else holds is refused with the reason, and no key is left registered.
  EXPECT_THROW(set("Ctrl+Taken"), CommandError);
  EXPECT_TRUE(shortcuts.grabbed.empty());
  EXPECT_EQ(set("F8"), Json::parse(R"({"registered":true})"));
  EXPECT_EQ(set(nullptr), Json::parse(R"({"registered":false})"));
  EXPECT_TRUE(shortcuts.grabbed.empty());

  shortcuts.has_keys = false;
  EXPECT_EQ(set("F8"), Json::parse(R"({"registered":false,"reason":"unsupported"})"));
  for (const Json& bad : {Json(7), Json(true)}) EXPECT_THROW(set(bad), ArgumentError);
  EXPECT_THROW(key.set(call("voice_set_push_to_talk_key", Json::object())), ArgumentError);
}

TEST(VoiceCommands, OnlyTheMainWindowReachesThemAndOnlyWithAnEngine) {
  const auto rights = config::default_access_rights();
  bridge::Runtime runtime{1, 1};
  bridge::Dispatcher with_engine(rights, runtime);
  bridge::Dispatcher without_engine(rights, runtime);
  struct NoEvents : bridge::EventSink {
    void emit(std::string_view, const Json&) override {}
  } events;
  RecordingEngine engine;
  app::HostCommands(config::Context{}, runtime, events, nullptr, &engine).register_on(with_engine);
  app::HostCommands(config::Context{}, runtime, events, nullptr, nullptr).register_on(without_engine);
  for (const char* command : {"voice_join", "voice_leave", "voice_set_microphone", "voice_set_deafened",
                              "voice_set_participant_volume", "voice_set_participant_muted", "voice_set_devices",
                              "voice_list_devices", "voice_set_noise_suppression", "voice_set_levels"}) {
    EXPECT_TRUE(with_engine.has(command)) << command;
    EXPECT_FALSE(without_engine.has(command)) << command;
    EXPECT_TRUE(rights.allows("main", command)) << command;
    EXPECT_FALSE(rights.allows("settings", command)) << command;
  }
  runtime.stop();
}

TEST(IceServers, BecomeTheElementsAddressesAndRefuseWhatTheyCannotTake) {
  using media::IceServer;
  const auto none = media::element_ice_servers({});
  EXPECT_FALSE(none.stun) << "no configured server: no STUN at all, never a public default";
  EXPECT_TRUE(none.turn.empty());

  const auto mapped = media::element_ice_servers({
      {{"stun:stun.example.org:3478", "stun:second.example.org"}, std::nullopt, std::nullopt},
      {{"turn:turn.example.org:3478?transport=udp", "turns:[2001:db8::1]:5349?transport=tcp"}, "user name", "p@ss/:"},
  });
  EXPECT_EQ(mapped.stun, "stun://stun.example.org:3478");
  EXPECT_EQ(mapped.turn, (std::vector<std::string>{
                             "turn://user%20name:p%40ss%2F%3A@turn.example.org:3478?transport=udp",
                             "turns://user%20name:p%40ss%2F%3A@[2001:db8::1]:5349?transport=tcp"}));

  const std::vector<IceServer> refused[] = {
      {{{"http://stun.example.org"}, std::nullopt, std::nullopt}},
      {{{"stun:"}, std::nullopt, std::nullopt}},
      {{{"stun:evil@host:1"}, std::nullopt, std::nullopt}},
      {{{"stun:host:99999"}, std::nullopt, std::nullopt}},
      {{{"stun:host/path"}, std::nullopt, std::nullopt}},
      {{{"turn:turn.example.org"}, std::nullopt, std::nullopt}},
      {{{"turn:turn.example.org"}, "user", std::nullopt}},
      {{{"turn:turn.example.org?transport=sctp"}, "user", "pass"}},
      {{{"turn:turn.example.org?transport=udp&x=1"}, "user", "pass"}},
  };
  for (const auto& servers : refused) {
    EXPECT_THROW(media::element_ice_servers(servers), media::VoiceError) << servers[0].urls[0];
  }
}

TEST(Measures, SpeakingStartsAtOnceAndEndsAfterTheHold) {
  media::SpeakingDetector detector;
  const auto hold = media::SpeakingDetector::hold_ms;
  EXPECT_EQ(detector.level(-80, 0), std::nullopt);
  EXPECT_EQ(detector.level(-20, 10), true);
  EXPECT_EQ(detector.level(-25, 60), std::nullopt) << "still speaking: no repeat";
  EXPECT_EQ(detector.level(-80, 60 + hold - 1), std::nullopt) << "a pause between words";
  EXPECT_EQ(detector.level(-30, 60 + hold), std::nullopt);
  EXPECT_EQ(detector.tick(60 + 2 * hold - 1), std::nullopt);
  EXPECT_EQ(detector.tick(60 + 2 * hold), false) << "a voice that stopped arriving falls silent";
  EXPECT_EQ(detector.tick(60 + 3 * hold), std::nullopt);
  EXPECT_EQ(detector.level(media::SpeakingDetector::threshold_db, 5000), true);
}

TEST(Measures, QualityFollowsTheShareOfLostPackets) {
  const std::tuple<std::uint64_t, std::uint64_t, const char*> cases[] = {
      {0, 0, "unknown"}, {100, 0, "excellent"}, {100, 1, "excellent"}, {100, 2, "good"},
      {100, 7, "good"},  {100, 8, "poor"},      {10, 10, "poor"},
  };
  for (const auto& [expected, lost, quality] : cases) {
    EXPECT_EQ(media::quality_from_loss(expected, lost), quality) << lost << "/" << expected;
  }
}

}  // namespace
}  // namespace quorvel
