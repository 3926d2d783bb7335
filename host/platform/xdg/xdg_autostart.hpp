#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/autostart.hpp"

namespace quorvel::platform::xdg {

// Start at login through an XDG autostart entry: $XDG_CONFIG_HOME/autostart/<name>.desktop
// running the executable with the configured arguments.
class XdgAutostart final : public Autostart {
 public:
  XdgAutostart(std::string entry_name, std::filesystem::path executable);
  void configure(const std::string& application_name, const std::vector<std::string>& arguments) override;
  bool is_enabled() override;
  void enable() override;
  void disable() override;

  std::filesystem::path entry_path() const;
  // One argument quoted as a desktop entry's Exec key wants it.
  static std::string quote_exec_argument(const std::string& argument);

 private:
  std::string entry_name_;
  std::filesystem::path executable_;
  std::string application_name_ = "Quorvel";
  std::vector<std::string> arguments_;
};

// The user's configuration folder: $XDG_CONFIG_HOME or ~/.config.
std::filesystem::path config_home();

}  // namespace quorvel::platform::xdg
