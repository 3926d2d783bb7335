#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/events.hpp"
#include "platform/application.hpp"
#include "platform/tray.hpp"

namespace quorvel::tray {

inline constexpr const char* tray_action_event = "quorvel://tray-action";
inline constexpr const char* sync_failed_text = "Tray menüsü güncellenemedi.";

// Handles to the menu entries that change at run time.
struct TrayMenuState {
  std::string status_submenu = "status_submenu";
  std::string logout_item = "logout";
  std::string online_item = "presence_online";
  std::string idle_item = "presence_idle";
  std::string dnd_item = "presence_dnd";
  std::string offline_item = "presence_offline";
};

// The menu as built at start, top to bottom.
std::vector<platform::TrayMenuEntry> tray_menu_entries();

// The tray's behaviour: the menu mirror of sign-in state and presence, and what its entries
// and the icon do. All calls on the main thread.
class TrayController {
 public:
  TrayController(platform::Tray& tray, platform::Application& application, bridge::EventSink& events);

  // Builds the icon and menu; an error text aborts start-up.
  std::optional<std::string> setup(std::span<const std::uint8_t> icon_png);

  // Checks exactly the item of `presence` (unknown values count as "online"). False when a
  // check-mark change failed.
  bool set_presence(std::string_view presence);

  // The `sync_tray_menu_state` command: throws bridge::CommandError on the first failed step.
  void sync(bool is_authenticated, std::string_view presence_preference);

  void handle_presence_menu_action(std::string_view presence);
  void on_menu_item(const std::string& id);
  void on_left_click();

  bool managed() const { return state_.has_value(); }

 private:
  platform::Tray& tray_;
  platform::Application& application_;
  bridge::EventSink& events_;
  std::optional<TrayMenuState> state_;
};

}  // namespace quorvel::tray
