#pragma once
#include <functional>
#include <string>
#include <vector>

namespace quorvel::platform {

// System-wide keyboard shortcuts that fire while another application has focus.
class GlobalShortcuts {
 public:
  enum class State { pressed, released };
  using Handler = std::function<void(const std::string& shortcut, State state)>;

  virtual ~GlobalShortcuts() = default;
  // Whether this desktop lets an application grab keys at all (an X11 session does; a Wayland
  // one without X11 does not).
  virtual bool available() const { return true; }
  // Takes every accelerator or none; throws std::runtime_error with the reason (unknown key,
  // already taken, no way to grab keys on this desktop).
  virtual void register_shortcuts(const std::vector<std::string>& accelerators, Handler handler) = 0;
  virtual void unregister_shortcuts(const std::vector<std::string>& accelerators) = 0;
};

}  // namespace quorvel::platform
