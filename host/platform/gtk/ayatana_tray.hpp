#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/tray.hpp"

namespace quorvel::platform::gtk {

// The tray as a StatusNotifierItem with a D-Bus menu (libayatana-appindicator). Its hosts open
// the menu on a click and report no left-click activation, so `on_left_click` is not called.
class AyatanaTray final : public Tray {
 public:
  AyatanaTray();
  ~AyatanaTray() override;
  std::string build(TrayIconSpec spec) override;
  bool set_enabled(const std::string& id, bool enabled) override;
  bool set_checked(const std::string& id, bool checked) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvel::platform::gtk
