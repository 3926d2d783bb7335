#pragma once
#include "bridge/dispatcher.hpp"
#include "bridge/events.hpp"
#include "bridge/runtime.hpp"
#include "config/app_config.hpp"
#include "media/voice_engine.hpp"
#include "platform/global_shortcuts.hpp"
#include "platform/save_dialog.hpp"

namespace quorvel::app {

// The file transfer, updater, external link and voice commands with the pieces they run on. Owned
// by start-up for the application's whole life.
class HostCommands {
 public:
  HostCommands(const config::Context& context, bridge::Runtime& runtime, bridge::EventSink& events,
               platform::SaveDialog* save_dialog, media::VoiceEngine* voice = nullptr,
               platform::GlobalShortcuts* shortcuts = nullptr);
  ~HostCommands();
  HostCommands(const HostCommands&) = delete;
  HostCommands& operator=(const HostCommands&) = delete;

  void register_on(bridge::Dispatcher& dispatcher);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace quorvel::app
