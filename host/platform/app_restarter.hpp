#pragma once
#include <filesystem>
#include <string>

namespace quorvel::platform {

// Replaces the running application with a new process of the given executable, as after an
// installed update.
class AppRestarter {
 public:
  virtual ~AppRestarter() = default;
  // Does not return when the restart happens. When the new process cannot be started it
  // returns the reason, and the running application carries on.
  virtual std::string restart(const std::filesystem::path& executable) = 0;
};

}  // namespace quorvel::platform
