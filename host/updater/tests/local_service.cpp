#include "local_service.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <vector>

// posix_spawn receives this process's environment through environ.
extern char** environ;

namespace quorvel::updater::testing {
namespace {

// waitpid is retried while a signal interrupts it, so the child is collected rather than left as a
// zombie.
void reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

LocalService::LocalService() {
  std::vector<std::string> args = {QUORVEL_SERVICE_BINARY,
                                   "--listen",
                                   "127.0.0.1",
                                   "--port",
                                   "0",
                                   "--data-dir",
                                   (folder_.path() / "data").string(),
                                   "--release-dir",
                                   release_dir().string()};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int out[2];
  // The parent closes its copy of the write end right after spawning, so read sees end-of-file
  // once the child closes stdout or exits.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The service's stderr goes to service.log in the temporary folder, not to the test output.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder_.path() / "service.log").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (failed != 0) {
    ::close(out[0]);
    throw std::runtime_error("cannot start " + args[0]);
  }

  // The service prints "listening on http://127.0.0.1:PORT" once it accepts connections.
  std::string printed;
  // Waits at most 30 seconds for one full line, polling every 100 ms. A read of zero or an error
  // stops the wait early.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (printed.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{out[0], POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t got = ::read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    printed.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  const std::string prefix = "listening on ";
  const auto start = printed.find(prefix);
  const auto end = printed.find('\n');
  // If no line arrives, the child is killed and reaped here, because the destructor does not run
  // when the constructor throws.
  if (start == std::string::npos || end == std::string::npos) {
    ::kill(pid_, SIGKILL);
    reap(pid_);
    throw std::runtime_error("the local service did not start: " + printed);
  }
  origin_ = printed.substr(start + prefix.size(), end - start - prefix.size());
}

LocalService::~LocalService() {
  ::kill(pid_, SIGTERM);
  reap(pid_);
}

}  // namespace quorvel::updater::testing
