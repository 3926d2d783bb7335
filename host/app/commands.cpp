/*
 * Fills the dispatcher with the commands the page calls: tray state, then credentials,
 * notifications, autostart, global shortcuts and deep links, each only when the desktop supplies
 * that service, then the main window's queries and changes. Each handler first checks its
 * arguments and throws ArgumentError, then calls the platform inside platform_call, which turns
 * other service exceptions into CommandError carrying the service's message. The first field of
 * each spec is true for handlers kept on the window's thread and false for those run off it.
 */
#include "app/commands.hpp"

#include <stdexcept>

namespace quorvel::app {
namespace {

using bridge::ArgumentError;
using bridge::CommandError;
using bridge::CommandSpec;
using bridge::Invocation;
using bridge::Json;

// Accepts either one string or an array of strings: `"Ctrl+K"` gives a one-element list, and an
// empty array gives an empty list. A missing key, any other type, or any non-string element throws
// ArgumentError.
std::vector<std::string> require_string_list(const Invocation& call, std::string_view key) {
  const auto found = call.args.find(key);
  if (found == call.args.end()) throw ArgumentError("missing argument `" + std::string(key) + "` for " + call.command);
  std::vector<std::string> out;
  if (found->is_string()) {
    out.push_back(found->get<std::string>());
    return out;
  }
  if (!found->is_array()) throw ArgumentError("argument `" + std::string(key) + "` of " + call.command + " must be a list of strings");
  for (const Json& item : *found) {
    if (!item.is_string()) throw ArgumentError("argument `" + std::string(key) + "` of " + call.command + " must be a list of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// Only a JSON value stored as an unsigned integer is accepted, so a negative or fractional number
// is rejected like a missing one.
std::uint64_t require_channel(const Invocation& call, std::string_view key) {
  const auto found = call.args.find(key);
  if (found == call.args.end() || !found->is_number_unsigned()) {
    throw ArgumentError("argument `" + std::string(key) + "` of " + call.command + " must be a callback channel");
  }
  return found->get<std::uint64_t>();
}

// Platform services report failures with their own detail; the page gets that detail, which
// never holds secrets (stores never put values into their errors).
template <typename F>
Json platform_call(F&& f) {
  // ArgumentError is caught first and rethrown as is, so it keeps its own type instead of being
  // rewrapped by the general handler below; exceptions outside std::exception pass through
  // untouched.
  try {
    return f();
  } catch (const ArgumentError&) {
    throw;
  } catch (const std::exception& e) {
    throw CommandError(e.what());
  }
}

// Allow-list of the two credential names; any other key is refused before the store is reached.
void require_key(const std::string& key) {
  if (key != "accessToken" && key != "refreshToken") {
    throw ArgumentError("the credential store holds only accessToken and refreshToken");
  }
}

}  // namespace

void register_commands(bridge::Dispatcher& dispatcher, CommandDeps deps) {
  register_event_commands(dispatcher, deps.events);

  // The tray is captured as the object deps.tray refers to, not through the deps copy, which ends
  // with this function.
  dispatcher.add("sync_tray_menu_state", {true, [&tray = deps.tray](const Invocation& call) -> Json {
    const bool authenticated = bridge::require_bool(call, "isAuthenticated");
    const std::string presence = bridge::require_string(call, "presencePreference");
    tray.sync(authenticated, presence);
    return nullptr;
  }});

  // Without a credential store these three commands are never registered, so a call to them finds
  // no entry in the table.
  if (auto* store = deps.desktop.credentials) {
    // The keychain can block (unlock prompts), so these run off the main thread.
    dispatcher.add("plugin:credentials|get", {false, [store](const Invocation& call) -> Json {
      const std::string key = bridge::require_string(call, "key");
      // Both the key and, for set, the value are read before the allow-list check, so a missing
      // argument is reported ahead of a disallowed key.
      require_key(key);
      return platform_call([&]() -> Json {
        auto value = store->get(key);
        // An absent credential reaches the page as null rather than as an error.
        return value ? Json(*value) : Json(nullptr);
      });
    }});
    dispatcher.add("plugin:credentials|set", {false, [store](const Invocation& call) -> Json {
      const std::string key = bridge::require_string(call, "key");
      const std::string value = bridge::require_string(call, "value");
      require_key(key);
      return platform_call([&]() -> Json { store->set(key, value); return nullptr; });
    }});
    dispatcher.add("plugin:credentials|delete", {false, [store](const Invocation& call) -> Json {
      const std::string key = bridge::require_string(call, "key");
      require_key(key);
      return platform_call([&]() -> Json { store->remove(key); return nullptr; });
    }});
  }

  if (auto* notifier = deps.desktop.notifier) {
    dispatcher.add("plugin:notification|is_permission_granted", {true, [notifier](const Invocation&) -> Json {
      return platform_call([&]() -> Json { return notifier->permission_granted(); });
    }});
    dispatcher.add("plugin:notification|request_permission", {true, [notifier](const Invocation&) -> Json {
      return platform_call([&]() -> Json { return notifier->request_permission(); });
    }});
    dispatcher.add("plugin:notification|notify", {true, [notifier](const Invocation& call) -> Json {
      // Options must be an object; inside it, title and body may be missing or null, which both
      // give an empty string, but any other non-string type throws.
      const auto options = call.args.find("options");
      if (options == call.args.end() || !options->is_object()) {
        throw ArgumentError("argument `options` of " + call.command + " must be an object");
      }
      const auto text = [&](const char* key) -> std::string {
        const auto found = options->find(key);
        if (found == options->end() || found->is_null()) return {};
        if (!found->is_string()) throw ArgumentError(std::string("notification ") + key + " must be a string");
        return found->get<std::string>();
      };
      const std::string title = text("title");
      const std::string body = text("body");
      return platform_call([&]() -> Json { notifier->notify(title, body); return nullptr; });
    }});
  }

  if (auto* autostart = deps.desktop.autostart) {
    dispatcher.add("plugin:autostart|is_enabled", {false, [autostart](const Invocation&) -> Json {
      return platform_call([&]() -> Json { return autostart->is_enabled(); });
    }});
    dispatcher.add("plugin:autostart|enable", {false, [autostart](const Invocation&) -> Json {
      return platform_call([&]() -> Json { autostart->enable(); return nullptr; });
    }});
    dispatcher.add("plugin:autostart|disable", {false, [autostart](const Invocation&) -> Json {
      return platform_call([&]() -> Json { autostart->disable(); return nullptr; });
    }});
  }

  if (auto* shortcuts = deps.desktop.shortcuts) {
    bridge::EventHub& events = deps.events;
    platform::Application& application = deps.application;
    // The handler registers its accelerators together with a callback that reports each press and
    // release to the page's callback channel.
    dispatcher.add("plugin:global-shortcut|register", {true, [shortcuts, &events, &application](const Invocation& call) -> Json {
      const auto accelerators = require_string_list(call, "shortcuts");
      const std::uint64_t channel = require_channel(call, "handler");
      return platform_call([&]() -> Json {
        shortcuts->register_shortcuts(accelerators, [&application, channel](const std::string& shortcut,
                                                                            platform::GlobalShortcuts::State state) {
          // The id is always 0 and the state is the text `Pressed` or `Released`; for channel 12
          // the script reads `...deliver(12,<message>);`.
          const Json message = {{"shortcut", shortcut},
                                {"id", 0},
                                {"state", state == platform::GlobalShortcuts::State::pressed ? "Pressed" : "Released"}};
          // The script checks that the bridge object exists before calling deliver, so a page
          // without it ignores the message instead of raising a script error.
          const std::string script = "window.__QUORVEL_BRIDGE__&&window.__QUORVEL_BRIDGE__.deliver(" +
                                     std::to_string(channel) + "," + message.dump() + ");";
          // The script is handed to application.post rather than run inside the shortcut callback;
          // the script string is copied into the posted task.
          application.post([&application, script] { application.run_page_script(script); });
        });
        return nullptr;
      });
    }});
    // Unregistering uses the same string-or-list form as registering.
    dispatcher.add("plugin:global-shortcut|unregister", {true, [shortcuts](const Invocation& call) -> Json {
      const auto accelerators = require_string_list(call, "shortcuts");
      return platform_call([&]() -> Json { shortcuts->unregister_shortcuts(accelerators); return nullptr; });
    }});
  }

  if (auto* links = deps.desktop.deep_links) {
    dispatcher.add("plugin:deep-link|get_current", {true, [links](const Invocation&) -> Json {
      const auto urls = links->current();
      // An empty list of current links is sent as null.
      return urls.empty() ? Json(nullptr) : Json(urls);
    }});
  }

  // Window requests from the interface's title bar and notification handling.
  platform::Application& application = deps.application;
  // Builds a spec around a const query member; the main window is looked up on every call, so a
  // window that has gone is reported as an error instead of being used.
  const auto window_query = [&application](bool (platform::Window::*query)() const) {
    return CommandSpec{true, [&application, query](const Invocation&) -> Json {
      platform::Window* window = application.window("main");
      if (!window) throw CommandError("window not found");
      return (window->*query)();
    }};
  };
  // Change members report failure by returning false, which becomes a CommandError; a success
  // returns null.
  const auto window_change = [&application](bool (platform::Window::*change)()) {
    return CommandSpec{true, [&application, change](const Invocation&) -> Json {
      platform::Window* window = application.window("main");
      if (!window) throw CommandError("window not found");
      if (!(window->*change)()) throw CommandError("the window request failed");
      return nullptr;
    }};
  };
  dispatcher.add("plugin:window|is_visible", window_query(&platform::Window::is_visible));
  dispatcher.add("plugin:window|is_focused", window_query(&platform::Window::is_focused));
  dispatcher.add("plugin:window|is_minimized", window_query(&platform::Window::is_minimized));
  dispatcher.add("plugin:window|is_maximized", window_query(&platform::Window::is_maximized));
  dispatcher.add("plugin:window|minimize", window_change(&platform::Window::minimize));
  dispatcher.add("plugin:window|unminimize", window_change(&platform::Window::unminimize));
  dispatcher.add("plugin:window|show", window_change(&platform::Window::show));
  dispatcher.add("plugin:window|set_focus", window_change(&platform::Window::set_focus));
  dispatcher.add("plugin:window|toggle_maximize", window_change(&platform::Window::toggle_maximize));
  // This name runs the same member as toggle_maximize.
  dispatcher.add("plugin:window|internal_toggle_maximize", window_change(&platform::Window::toggle_maximize));
  dispatcher.add("plugin:window|start_dragging", window_change(&platform::Window::start_dragging));
  dispatcher.add("plugin:window|close", window_change(&platform::Window::close));
}

}  // namespace quorvel::app
