#pragma once
#include <map>
#include <string>

#include "platform/global_shortcuts.hpp"
#include "platform/gtk/compat.hpp"

namespace quorvel::platform::gtk {

// Accelerator text ("Alt+Shift+V", "CommandOrControl+K") to an X key and modifier mask.
struct ParsedAccelerator {
  unsigned long keysym = 0;
  unsigned int modifiers = 0;
};
// Throws std::invalid_argument with a readable reason.
ParsedAccelerator parse_accelerator(const std::string& accelerator);

// Global shortcuts as passive key grabs on the X root window, read from a GDK event filter so
// that press and release both arrive (with every lock-key variant grabbed too).
class X11Shortcuts final : public GlobalShortcuts {
 public:
  X11Shortcuts();
  ~X11Shortcuts() override;
  void register_shortcuts(const std::vector<std::string>& accelerators, Handler handler) override;
  void unregister_shortcuts(const std::vector<std::string>& accelerators) override;
  bool available() const override;

 private:
  struct Grab {
    std::string accelerator;
    unsigned int keycode = 0;
    unsigned int modifiers = 0;
    Handler handler;
    bool down = false;
  };
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer self);
  bool grab(unsigned int keycode, unsigned int modifiers);
  void ungrab(unsigned int keycode, unsigned int modifiers);

  std::map<std::string, Grab> grabs_;
  bool filter_installed_ = false;
};

}  // namespace quorvel::platform::gtk
