#pragma once
// The push-to-talk key of the window's voice engine. The host grabs the key itself (a global
// shortcut) and opens and closes the microphone on press and release without a round trip
// through the interface; the interface hears of each change on `quorvel://push-to-talk`
// {shortcut, state: "Pressed" | "Released"} and applies the same decision for what it shows
// and tells the service. One key at a time.
#include <mutex>
#include <string>

#include "bridge/command.hpp"
#include "bridge/events.hpp"
#include "media/voice_engine.hpp"
#include "platform/global_shortcuts.hpp"

namespace quorvel::media {

inline constexpr const char* push_to_talk_event = "quorvel://push-to-talk";

class PushToTalkKey {
 public:
  PushToTalkKey(platform::GlobalShortcuts& shortcuts, VoiceEngine& engine, bridge::EventSink& events)
      : shortcuts_(shortcuts), engine_(engine), events_(events) {}
  PushToTalkKey(const PushToTalkKey&) = delete;
  PushToTalkKey& operator=(const PushToTalkKey&) = delete;

  // `voice_set_push_to_talk_key` {shortcut: string | null} -> {registered: bool, reason?}.
  // null or "" lets the key go. A desktop that offers no global shortcuts answers
  // {registered: false, reason: "unsupported"}; a key another application holds, or one that is
  // not on the keyboard, fails with a command error. Runs on the window's thread.
  bridge::Json set(const bridge::Invocation& call);

 private:
  void release();

  platform::GlobalShortcuts& shortcuts_;
  VoiceEngine& engine_;
  bridge::EventSink& events_;
  std::string current_;
};

}  // namespace quorvel::media
