/*
 * Decides which window may run which bridge command. allows walks the capabilities bound to the
 * caller's window label. A command without the "plugin:" prefix passes when it is on the fixed
 * host_commands list; a plugin command passes only when that capability lists it, so anything
 * unlisted is refused. default_access_rights builds one capability, for the window labelled
 * "main", from service and operation names that grant joins into "plugin:service|operation".
 */
#include "config/access_rights.hpp"

#include <algorithm>
#include <initializer_list>

namespace quorvel::config {

AccessRights::AccessRights(std::vector<Capability> capabilities)
    : capabilities_(std::move(capabilities)) {}

bool AccessRights::allows(std::string_view window_label, std::string_view command) const {
  for (const auto& capability : capabilities_) {
    // A capability applies only when its window list contains the label; a call from "settings"
    // finds none here and is refused.
    const bool bound = std::find(capability.windows.begin(), capability.windows.end(),
                                 window_label) != capability.windows.end();
    if (!bound) continue;
    // Host commands are checked against host_commands, not the capability's own list, so any bound
    // window may run all of them: "voice_join" from "main" passes whatever the capability grants.
    if (!command.starts_with("plugin:")) {
      const auto& own = host_commands();
      if (std::find(own.begin(), own.end(), command) != own.end()) return true;
      continue;
    }
    // Plugin commands need an exact entry: "plugin:event|listen" passes for "main", while
    // "plugin:event|listen2" does not.
    if (capability.commands.contains(command)) return true;
  }
  return false;
}

const std::vector<std::string>& host_commands() {
  // Built once on first use; the same list serves every capability.
  static const std::vector<std::string> commands = {
      "open_external_url",    "download_attachment_to_path", "upload_presigned_post",
      "check_for_app_update", "install_app_update",          "sync_tray_menu_state",
      "voice_join",           "voice_leave",                 "voice_set_microphone",
      "voice_set_deafened",   "voice_set_participant_volume", "voice_set_participant_muted",
      "voice_set_devices",    "voice_list_devices",          "voice_set_noise_suppression",
      "voice_set_levels",     "voice_set_push_to_talk_key",
  };
  return commands;
}

namespace {

void grant(Capability& capability, std::string_view service,
           std::initializer_list<std::string_view> operations) {
  // grant(main, "event", {"listen"}) inserts "plugin:event|listen" into the capability's commands.
  for (auto operation : operations) {
    std::string command = "plugin:";
    command += service;
    command += '|';
    command += operation;
    capability.commands.insert(std::move(command));
  }
}

}  // namespace

AccessRights default_access_rights() {
  Capability main;
  main.identifier = "main-capability";
  // Only the window labelled "main" is bound, so commands from any other window are refused.
  main.windows = {"main"};

  grant(main, "app", {"version", "name", "tauri_version", "identifier", "app_show", "app_hide",
                      "default_window_icon"});
  // These four names match the commands register_event_commands adds to the dispatcher, so the
  // page's listen, unlisten and emit calls pass the rights check.
  grant(main, "event", {"listen", "unlisten", "emit", "emit_to"});
  grant(main, "image", {"new", "from_bytes", "from_path", "rgba", "size"});
  grant(main, "menu", {"new", "append", "prepend", "insert", "remove", "remove_at", "items",
                       "get", "popup", "create_default", "set_as_app_menu", "set_as_window_menu",
                       "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
                       "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp",
                       "is_checked", "set_checked", "set_icon"});
  grant(main, "path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname",
                       "basename", "is_absolute"});
  grant(main, "resources", {"close"});
  grant(main, "tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu",
                       "set_tooltip", "set_title", "set_visible", "set_temp_dir_path",
                       "set_icon_as_template", "set_show_menu_on_left_click"});
  grant(main, "webview", {"get_all_webviews", "webview_position", "webview_size",
                          "internal_toggle_devtools"});
  grant(main, "window",
        {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
         "outer_size", "available_monitors", "current_monitor", "primary_monitor",
         "monitor_from_point", "cursor_position", "title", "theme", "is_fullscreen",
         "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
         "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled",
         "is_always_on_top",
         // the changes the interface's title bar and notification handling make
         "close", "minimize", "unminimize", "show", "set_focus", "start_dragging",
         "toggle_maximize", "internal_toggle_maximize", "request_user_attention"});
  grant(main, "notification",
        {"is_permission_granted", "request_permission", "notify", "batch", "cancel",
         "get_active", "get_pending", "remove_active", "create_channel", "delete_channel",
         "list_channels", "register_action_types", "register_listener", "show", "cancel_all",
         "permission_state"});
  grant(main, "deep-link", {"get_current"});
  // The session tokens live in the user's keychain; the interface reaches it only here.
  grant(main, "credentials", {"get", "set", "delete"});
  grant(main, "autostart", {"enable", "disable", "is_enabled"});
  grant(main, "global-shortcut", {"register", "unregister"});

  // allows walks this list in order and stops at the first capability that grants the call.
  return AccessRights({std::move(main)});
}

}  // namespace quorvel::config
