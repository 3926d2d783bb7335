#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/http_client.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::testing {

// The real quorvel-service binary as a child process on 127.0.0.1 with port 0. The address is
// read back from the line it prints on start; stderr (its request log) goes to a file that
// tests can read. The child is stopped and waited for on scope exit.
class ServiceProcess {
 public:
  // Without `data_dir` a temporary one is made and removed afterwards.
  explicit ServiceProcess(std::vector<std::string> extra_args = {},
                          std::optional<std::filesystem::path> data_dir = std::nullopt);
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  const std::string& origin() const { return origin_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  HttpClient client() const { return HttpClient(origin_); }
  // Everything written to stderr so far.
  std::string log() const;

  // SIGTERM and wait; gives the exit status.
  int stop();
  // SIGKILL and wait: the process gets no chance to flush or close anything.
  void kill_hard();

  // Runs the binary to completion with `args` (an admin subcommand); gives the exit status and
  // what it printed on stdout and stderr.
  static int run(const std::vector<std::string>& args, std::string* output = nullptr);

 private:
  std::unique_ptr<TempDir> owned_data_;
  TempDir log_dir_;
  std::filesystem::path data_dir_;
  std::string origin_;
  pid_t pid_ = -1;
  int stdout_fd_ = -1;
};

}  // namespace quorvel::testing
