#pragma once
#include "platform/elevated_runner.hpp"

namespace quorvel::platform::posix {

// polkit's pkexec: the desktop's authentication agent asks for an administrator's approval,
// then the program runs as root.
class PkexecRunner : public ElevatedRunner {
 public:
  explicit PkexecRunner(std::string pkexec = "/usr/bin/pkexec") : pkexec_(std::move(pkexec)) {}
  bool run(const std::vector<std::string>& argv, std::string& error) override;

 private:
  std::string pkexec_;
};

}  // namespace quorvel::platform::posix
