#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quorvel::platform {

struct TrayMenuEntry {
  enum class Kind { item, check_item, submenu, separator };
  Kind kind = Kind::item;
  std::string id;  // a handle for later changes; empty for separators
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::vector<TrayMenuEntry> children;
};

struct TrayIconSpec {
  std::string id;
  std::string tooltip;
  std::span<const std::uint8_t> icon_png;
  std::vector<TrayMenuEntry> menu;
  // A menu entry was chosen (its id). Called on the main thread.
  std::function<void(const std::string&)> on_menu_item;
  // The icon was clicked with the left button (reported on release), where the desktop's tray
  // reports such clicks. Called on the main thread.
  std::function<void()> on_left_click;
};

// The desktop's status-area icon with its menu. Every call is made on the main thread.
class Tray {
 public:
  virtual ~Tray() = default;
  // Returns an error text when the icon cannot be built.
  virtual std::string build(TrayIconSpec spec) = 0;
  virtual bool set_enabled(const std::string& id, bool enabled) = 0;
  virtual bool set_checked(const std::string& id, bool checked) = 0;
};

}  // namespace quorvel::platform
