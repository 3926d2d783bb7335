#pragma once
// The one place for GTK and WebKitGTK version differences.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#if !WEBKIT_CHECK_VERSION(2, 40, 0)
#error "WebKitGTK 2.40 or newer is required (script message replies, scheme responses)"
#endif

namespace quorvel::platform::gtk {

// Accelerated compositing on or off. "On" is asked for as ALWAYS: the engine no longer
// switches modes per page, and ON_DEMAND means the same thing in the versions we support.
inline void set_accelerated_compositing(WebKitSettings* settings, bool accelerated) {
  webkit_settings_set_hardware_acceleration_policy(
      settings, accelerated ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

// What the engine will actually do: it may refuse the GPU path on a system without one.
inline bool accelerated_compositing(WebKitSettings* settings) {
  return webkit_settings_get_hardware_acceleration_policy(settings) != WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

}  // namespace quorvel::platform::gtk
