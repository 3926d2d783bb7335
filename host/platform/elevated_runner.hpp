#pragma once
#include <string>
#include <vector>

namespace quorvel::platform {

// Runs a program with an administrator's rights after the desktop has asked for approval.
class ElevatedRunner {
 public:
  virtual ~ElevatedRunner() = default;
  // `argv[0]` is an absolute program path; nothing goes through a shell. Waits for the program
  // and returns true when it ran with approval and exited with status 0.
  virtual bool run(const std::vector<std::string>& argv, std::string& error) = 0;
};

}  // namespace quorvel::platform
