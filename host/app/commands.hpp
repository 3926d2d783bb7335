#pragma once
#include "bridge/dispatcher.hpp"
#include "bridge/event_hub.hpp"
#include "platform/application.hpp"
#include "tray/tray_menu.hpp"

namespace quorvel::app {

struct CommandDeps {
  platform::Application& application;
  platform::DesktopServices desktop;
  tray::TrayController& tray;
  bridge::EventHub& events;
  bridge::Runtime& runtime;
};

// Fills the dispatcher's table: the host's own commands and the platform services the
// interface calls. Which of them a window may call is the access-rights table's business.
void register_commands(bridge::Dispatcher& dispatcher, CommandDeps deps);

}  // namespace quorvel::app
