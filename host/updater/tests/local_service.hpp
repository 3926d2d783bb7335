#pragma once
// The real local service (quorvel-service) as the update endpoint, publishing from a release
// folder the test fills.
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "loopback_server.hpp"

namespace quorvel::updater::testing {

class LocalService {
 public:
  // Starts the service on 127.0.0.1 with a free port, a throw-away data folder and an empty
  // release folder; stopped and reaped at scope exit.
  LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;
  ~LocalService();

  const std::string& origin() const { return origin_; }
  std::filesystem::path release_dir() const { return folder_.path() / "releases"; }

 private:
  quorvel::testing::TempDir folder_;
  std::string origin_;
  pid_t pid_ = -1;
};

}  // namespace quorvel::updater::testing
