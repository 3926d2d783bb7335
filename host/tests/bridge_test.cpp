/*
 * Tests the command bridge. It covers the argument decoders, call keys, one-time staged byte
 * tokens, and the dispatcher refusing unknown, ungranted or wrong-window commands. It also checks
 * that the dispatcher answers every call, that the rights table matches the registered commands,
 * and that EventHub delivers only to listeners with escaped payloads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "app/commands.hpp"
#include "bridge/call_key.hpp"
#include "bridge/dispatcher.hpp"
#include "bridge/event_hub.hpp"
#include "bridge/staged_bytes.hpp"
#include "config/access_rights.hpp"
#include "fakes.hpp"

namespace quorvel::bridge {
namespace {

// Every test call comes from the "main" window unless the test changes the label.
Invocation call(std::string command, Json args) {
  Invocation invocation;
  invocation.window_label = "main";
  invocation.command = std::move(command);
  invocation.args = std::move(args);
  return invocation;
}

TEST(ArgumentDecoding, RejectsMissingKeysAndWrongTypes) {
  struct Case {
    Json args;
    bool ok;
  };
  // Extra keys are ignored. A missing key, null, a number, an array and a key differing only in
  // case are all refused.
  const Case string_cases[] = {
      {{{"url", "https://x"}}, true},
      {{{"url", "https://x"}, {"extra", 1}}, true},  // extra keys are ignored
      {Json::object(), false},
      {{{"url", nullptr}}, false},
      {{{"url", 5}}, false},
      {{{"url", Json::array()}}, false},
      {{{"URL", "https://x"}}, false},
  };
  for (const auto& c : string_cases) {
    SCOPED_TRACE(c.args.dump());
    if (c.ok) EXPECT_EQ(require_string(call("x", c.args), "url"), "https://x");
    else EXPECT_THROW(require_string(call("x", c.args), "url"), ArgumentError);
  }

  EXPECT_TRUE(require_bool(call("x", {{"b", true}}), "b"));
  EXPECT_THROW(require_bool(call("x", {{"b", "true"}}), "b"), ArgumentError);
  EXPECT_THROW(require_bool(call("x", {{"b", 1}}), "b"), ArgumentError);

  EXPECT_EQ(require_string_map(call("x", {{"f", {{"a", "1"}}}}), "f").at("a"), "1");
  EXPECT_THROW(require_string_map(call("x", {{"f", {{"a", 1}}}}), "f"), ArgumentError);
  EXPECT_THROW(require_string_map(call("x", {{"f", Json::array()}}), "f"), ArgumentError);
}

// Bytes come from a JSON array of integers 0 to 255 or from the invocation's binary map.
// Out-of-range, fractional, string and non-array values throw.
TEST(ArgumentDecoding, BytesFromJsonArraysOrBinary) {
  EXPECT_TRUE(require_bytes(call("x", {{"fileBytes", Json::array()}}), "fileBytes").empty());
  EXPECT_EQ(require_bytes(call("x", {{"fileBytes", {0, 127, 255}}}), "fileBytes"),
            (std::vector<std::uint8_t>{0, 127, 255}));
  for (const Json& bad : {Json({256}), Json({-1}), Json({1.5}), Json({"1"}), Json("abc"), Json(nullptr)}) {
    EXPECT_THROW(require_bytes(call("x", {{"fileBytes", bad}}), "fileBytes"), ArgumentError) << bad.dump();
  }
  EXPECT_THROW(require_bytes(call("x", Json::object()), "fileBytes"), ArgumentError);
  Invocation binary = call("x", Json::object());
  binary.binary["fileBytes"] = {9, 8};
  EXPECT_EQ(require_bytes(binary, "fileBytes"), (std::vector<std::uint8_t>{9, 8}));
}

// A key is 48 lower-case hex characters and differs on each call. Only the whole key matches: a
// prefix, an extension, all zeros or one changed character are refused.
TEST(CallKey, FreshPerWindowAndMatchedOnlyWhole) {
  const auto key = new_call_key();
  EXPECT_EQ(key.size(), 48u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(new_call_key(), key);
  EXPECT_TRUE(call_key_matches(key, key));
  // The first character is swapped for 'a', or for 'b' when it already is 'a', so exactly one
  // character differs.
  const std::string refused[] = {"", key.substr(0, 47), key + "0", std::string(48, '0'),
                                 std::string(1, key[0] == 'a' ? 'b' : 'a') + key.substr(1)};
  for (const auto& given : refused) EXPECT_FALSE(call_key_matches(key, given)) << given;
  EXPECT_FALSE(call_key_matches("", ""));  // a window without a key takes no calls
}

// put returns a 32-character token, take hands the bytes back once, and a second take or an
// unknown token gives nothing.
TEST(StagedBytes, TakenOnceAndExpiring) {
  StagedBytes staging;
  const auto start = StagedBytes::Clock::now();
  const auto token = staging.put({1, 2, 3}, start);
  ASSERT_TRUE(token.has_value());
  EXPECT_EQ(token->size(), 32u);
  EXPECT_EQ(staging.take(*token), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(staging.take(*token).has_value());
  EXPECT_FALSE(staging.take("not-a-token").has_value());

  // The second put is timed past the first one's lifetime, and afterwards the first token no
  // longer yields its bytes.
  const auto stale = staging.put({9}, start);
  staging.put({8}, start + StagedBytes::lifetime + std::chrono::seconds(1));
  EXPECT_FALSE(staging.take(*stale).has_value()) << "unclaimed bytes expire";
}

class DispatcherTest : public ::testing::Test {
 protected:
  // Waits for the one answer of a call, from whichever thread it comes.
  Outcome dispatch(Invocation invocation) {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Outcome> result;
    std::atomic<int> answers = 0;
    dispatcher.dispatch(std::move(invocation), [&](Outcome outcome) {
      std::lock_guard lock(mutex);
      ++answers;
      result = std::move(outcome);
      done.notify_all();
    });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return result.has_value(); });
    EXPECT_EQ(answers.load(), 1);
    return *result;
  }

  config::AccessRights rights = config::default_access_rights();
  Runtime runtime{2, 2};
  Dispatcher dispatcher{rights, runtime};
};

// The handler is registered, but the rights table refuses set_title, so it must never run.
// Unknown, empty and updater commands are refused too, as is a granted command from the "settings"
// window.
TEST_F(DispatcherTest, RefusesUnknownAndUngrantedCommandsBeforeRunning) {
  bool ran = false;
  dispatcher.add("plugin:window|set_title", {true, [&](const Invocation&) -> Json { ran = true; return nullptr; }});
  for (const char* command : {"no_such_command", "plugin:window|set_title", "plugin:updater|check", ""}) {
    const Outcome outcome = dispatch(call(command, Json::object()));
    EXPECT_FALSE(outcome.ok) << command;
    EXPECT_FALSE(outcome.error.empty());
  }
  EXPECT_FALSE(ran);
  Invocation other_window = call("sync_tray_menu_state", Json::object());
  other_window.window_label = "settings";
  EXPECT_FALSE(dispatch(other_window).ok);
}

// A CommandError's text reaches the caller unchanged, and a missing argument's error names the
// key. Any other exception yields an error without its message.
TEST_F(DispatcherTest, AnswersInlineAndAsyncCommandsExactlyOnce) {
  dispatcher.add("open_external_url", {false, [](const Invocation& c) -> Json {
    if (require_string(c, "url") == "bad") throw CommandError("Geçersiz bağlantı.");
    return nullptr;
  }});
  dispatcher.add("sync_tray_menu_state", {true, [](const Invocation&) -> Json { throw std::runtime_error("boom"); }});

  EXPECT_TRUE(dispatch(call("open_external_url", {{"url", "https://a"}})).ok);
  const Outcome failed = dispatch(call("open_external_url", {{"url", "bad"}}));
  EXPECT_EQ(failed.error, "Geçersiz bağlantı.");
  const Outcome missing = dispatch(call("open_external_url", Json::object()));
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("url"), std::string::npos);
  const Outcome crashed = dispatch(call("sync_tray_menu_state", Json::object()));
  EXPECT_FALSE(crashed.ok);
  EXPECT_EQ(crashed.error.find("boom"), std::string::npos) << "internal detail stays in the log";
}

// Registers every real command against fakes, then checks the rights table both ways. Each offered
// command is granted to "main" and refused to "other", and each host command is granted to "main".
TEST_F(DispatcherTest, EveryRegisteredCommandFollowsTheRightsTable) {
  fakes::FakeApplication app;
  fakes::RecordingEvents events;
  tray::TrayController tray(app.tray, app, events);
  EventHub hub([](std::function<void()> task) { task(); }, [](const std::string&) {});
  app::register_commands(dispatcher, {app, app.desktop(), tray, hub, runtime});
  // Every command the host offers must be reachable from the main window, and the rights
  // table must refuse what it does not list.
  const std::pair<const char*, bool> cases[] = {
      {"sync_tray_menu_state", true},
      {"plugin:event|listen", true},
      {"plugin:window|start_dragging", true},
      {"plugin:window|toggle_maximize", true},
      {"plugin:window|minimize", true},
      {"plugin:window|close", true},
      {"plugin:window|is_focused", true},
      {"plugin:window|set_title", false},
  };
  for (const auto& [command, allowed] : cases) {
    EXPECT_EQ(rights.allows("main", command), allowed) << command;
  }
  for (const auto& command : dispatcher.commands()) {
    EXPECT_TRUE(rights.allows("main", command)) << command << " is offered but not granted";
    EXPECT_FALSE(rights.allows("other", command)) << command;
  }
  for (const auto& command : config::host_commands()) {
    EXPECT_TRUE(rights.allows("main", command)) << command;
  }
  // A granted window command reaches the fake main window.
  EXPECT_TRUE(dispatch(call("plugin:window|start_dragging", Json::object())).ok);
  EXPECT_EQ(app.main.calls.back(), "start_dragging");
  EXPECT_FALSE(dispatch(call("plugin:window|set_title", {{"value", "x"}})).ok);
}

// The executor runs tasks at once and the sink records scripts. Emitting with no listeners yields
// no script. One emit yields one script calling deliver for each listener id.
TEST(EventHub, DeliversToSubscribersOnly) {
  std::vector<std::string> scripts;
  EventHub hub([](std::function<void()> task) { task(); },
               [&](const std::string& script) { scripts.push_back(script); });
  const auto first = hub.listen("quorvel://tray-action", 7);
  hub.listen("quorvel://tray-action", 8);
  hub.emit("quorvel://updater-progress", {{"kind", "started"}});
  EXPECT_TRUE(scripts.empty());
  hub.emit("quorvel://tray-action", {{"kind", "logout"}, {"presence", nullptr}});
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_NE(scripts[0].find("deliver(7,"), std::string::npos);
  EXPECT_NE(scripts[0].find("deliver(8,"), std::string::npos);
  EXPECT_NE(scripts[0].find("\"presence\":null"), std::string::npos);
  // After unlisten, id 7 no longer appears in the next script.
  hub.unlisten("quorvel://tray-action", first);
  hub.emit("quorvel://tray-action", {{"kind", "logout"}, {"presence", nullptr}});
  EXPECT_EQ(scripts[1].find("deliver(7,"), std::string::npos);
  // Payload text can never break out of the delivery call.
  hub.emit("quorvel://tray-action", {{"kind", "</script>\");alert(1);//"}});
  // The quote in the payload appears escaped, so the text stays inside the string passed to
  // deliver.
  EXPECT_NE(scripts[2].find("\\\");alert(1);//"), std::string::npos);
  EXPECT_FALSE(EventHub::valid_event_name("a\");x("));
  EXPECT_TRUE(EventHub::valid_event_name("deep-link://new-url"));
}

}  // namespace
}  // namespace quorvel::bridge
