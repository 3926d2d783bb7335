#pragma once
#include <string>
#include <string_view>

namespace quorvel::bridge {

// The script injected at document start into the main window's top frame: the host flag, the
// bridge object the interface calls, and the page's notification object replaced by the
// host's notification service. Every call it posts carries `call_key`.
std::string page_bridge_script(std::string_view call_key);

// Name of the script message handler the page posts calls to.
inline constexpr const char* message_handler_name = "quorvel";

}  // namespace quorvel::bridge
