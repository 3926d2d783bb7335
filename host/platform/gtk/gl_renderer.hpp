#pragma once
#include <optional>
#include <string>

#include "platform/gtk/compat.hpp"

namespace quorvel::platform::gtk {

// The GL renderer string (GL_RENDERER) that EGL gives on this display, the way the web
// engine reaches the GPU; nullopt when no GL context can be made. Costs one short-lived
// context, released before returning.
std::optional<std::string> query_gl_renderer(GdkDisplay* display);

}  // namespace quorvel::platform::gtk
