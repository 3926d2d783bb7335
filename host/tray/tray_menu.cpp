/*
 * Describes the tray menu and reacts to it. `tray_menu_entries` gives the initial menu, using ids
 * taken from TrayMenuState. `setup` builds the icon and stores `state_`, and while `state_` is
 * empty `set_presence` and `sync` do nothing but report failure. Menu clicks are dispatched by id
 * to window control, application exit or events sent to the interface.
 */
#include "tray/tray_menu.hpp"

#include <cstdio>
#include <cstdlib>

#include "app/window_control.hpp"
#include "bridge/command.hpp"

namespace quorvel::tray {

using platform::TrayMenuEntry;
using Kind = TrayMenuEntry::Kind;

std::vector<TrayMenuEntry> tray_menu_entries() {
  // The default handles supply the ids that `on_menu_item` matches; "show" and "quit" are written
  // as literals instead.
  TrayMenuState handles;
  TrayMenuEntry status{Kind::submenu, handles.status_submenu, "Durum değiştir", true, false, {}};
  status.children = {
      {Kind::check_item, handles.online_item, "Çevrim içi", true, true, {}},
      {Kind::check_item, handles.idle_item, "Dışarıda", true, false, {}},
      {Kind::check_item, handles.dnd_item, "Meşgul", true, false, {}},
      {Kind::check_item, handles.offline_item, "Çevrim dışı", true, false, {}},
  };
  return {
      {Kind::item, "show", "Quorvel'i Göster", true, false, {}},
      status,
      {Kind::separator, "", "", true, false, {}},
      {Kind::item, handles.logout_item, "Çıkış yap", false, false, {}},
      {Kind::item, "quit", "Uygulamayı kapat", true, false, {}},
  };
}

TrayController::TrayController(platform::Tray& tray, platform::Application& application,
                               bridge::EventSink& events)
    : tray_(tray), application_(application), events_(events) {}

std::optional<std::string> TrayController::setup(std::span<const std::uint8_t> icon_png) {
  // An empty icon fails before the tray is touched.
  if (icon_png.empty()) return "the application has no default window icon for the tray";
  state_ = TrayMenuState{};
  platform::TrayIconSpec spec;
  spec.id = "main";
  spec.tooltip = "Quorvel";
  spec.icon_png = icon_png;
  spec.menu = tray_menu_entries();
  // The callbacks capture `this`, so the controller must outlive the tray's use of them.
  spec.on_menu_item = [this](const std::string& id) { on_menu_item(id); };
  spec.on_left_click = [this] { on_left_click(); };
  std::string error = tray_.build(std::move(spec));
  if (!error.empty()) {
    // A failed build clears the state, so `managed()` reports false and later syncs throw.
    state_.reset();
    return error;
  }
  return std::nullopt;
}

bool TrayController::set_presence(std::string_view presence) {
  if (!state_) return false;
  std::string_view effective = presence;
  // An unknown value is logged and then treated as "online".
  if (presence != "online" && presence != "idle" && presence != "dnd" && presence != "offline") {
    std::fprintf(stderr, "quorvel: unknown presence preference received: \"%.*s\"\n",
                 static_cast<int>(presence.size()), presence.data());
    effective = "online";
  }
  const std::pair<const std::string*, std::string_view> items[] = {
      {&state_->online_item, "online"},
      {&state_->idle_item, "idle"},
      {&state_->dnd_item, "dnd"},
      {&state_->offline_item, "offline"},
  };
  for (const auto& [item, value] : items) {
    // Stops at the first failed change, so earlier items may already be updated.
    if (!tray_.set_checked(*item, value == effective)) return false;
  }
  return true;
}

void TrayController::sync(bool is_authenticated, std::string_view presence_preference) {
  // The steps run in order, submenu, logout, then presence, and the first one that fails throws.
  if (!state_ || !tray_.set_enabled(state_->status_submenu, is_authenticated) ||
      !tray_.set_enabled(state_->logout_item, is_authenticated) ||
      !set_presence(presence_preference)) {
    throw bridge::CommandError(sync_failed_text);
  }
}

void TrayController::handle_presence_menu_action(std::string_view presence) {
  // The event is sent even when there is no tray state or the check change fails.
  if (state_) set_presence(presence);  // the interface stays the authority: errors are ignored
  events_.emit(tray_action_event, {{"kind", "setPresence"}, {"presence", presence}});
}

void TrayController::on_menu_item(const std::string& id) {
  if (id == "show") {
    app::show_main_window(application_);
  } else if (id == "quit") {
    application_.request_exit(0);
  } else if (id == "logout") {
    events_.emit(tray_action_event, {{"kind", "logout"}, {"presence", nullptr}});
  } else if (id == "presence_online") {
    handle_presence_menu_action("online");
  } else if (id == "presence_idle") {
    handle_presence_menu_action("idle");
  } else if (id == "presence_dnd") {
    handle_presence_menu_action("dnd");
  } else if (id == "presence_offline") {
    handle_presence_menu_action("offline");
  }
}

void TrayController::on_left_click() {
  // With no main window the click does nothing; otherwise it toggles the window between shown and
  // hidden.
  platform::Window* window = application_.window("main");
  if (!window) return;
  if (window->is_visible()) {
    window->hide();
  } else {
    app::show_main_window(application_);
  }
}

}  // namespace quorvel::tray
