#pragma once
#include <string>
#include <vector>

namespace quorvel::platform {

// Start at login, with the window hidden (`--hidden`). Failures throw std::runtime_error.
class Autostart {
 public:
  virtual ~Autostart() = default;
  // The entry names the application and runs its executable with `arguments`.
  virtual void configure(const std::string& application_name, const std::vector<std::string>& arguments) = 0;
  virtual bool is_enabled() = 0;
  virtual void enable() = 0;
  virtual void disable() = 0;
};

}  // namespace quorvel::platform
