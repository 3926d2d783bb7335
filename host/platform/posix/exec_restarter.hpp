#pragma once
#include "platform/app_restarter.hpp"

namespace quorvel::platform::posix {

// Restarts by replacing this process's image with the installed executable, keeping the
// arguments the application was started with. Replacing the image rather than starting a
// second process means a new instance never meets the old one (the single-instance check
// would forward its start to the old process and exit).
class ExecRestarter : public AppRestarter {
 public:
  std::string restart(const std::filesystem::path& executable) override;
};

}  // namespace quorvel::platform::posix
