#pragma once
#include "config/app_config.hpp"
#include "platform/gtk/compat.hpp"

namespace quorvel::platform::gtk {

// The process's one web context: persistent storage under the user's data folder and the
// application scheme that serves the embedded interface, registered once and marked secure.
WebKitWebContext* application_web_context(const config::Context& context);

}  // namespace quorvel::platform::gtk
