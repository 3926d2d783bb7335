/*
 * Runs a command through pkexec as a child process, with the current environment, and blocks until
 * it ends. The exit status is turned into true or an error text.
 */
#include "platform/posix/pkexec_runner.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace quorvel::platform::posix {

// argv is the pkexec path followed by the command. Its pointers point into args, which lives until
// the function returns.
bool PkexecRunner::run(const std::vector<std::string>& command, std::string& error) {
  std::vector<std::string> args{pkexec_};
  args.insert(args.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  if (const int failed = posix_spawn(&pid, pkexec_.c_str(), nullptr, nullptr, argv.data(), environ); failed != 0) {
    error = "cannot start " + pkexec_ + ": " + std::strerror(failed);
    return false;
  }
  int status = 0;
  // A wait interrupted by a signal is retried; any other wait failure is reported.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error = std::string("cannot wait for pkexec: ") + std::strerror(errno);
      return false;
    }
  }
  if (!WIFEXITED(status)) {
    error = "pkexec was stopped by a signal";
    return false;
  }
  // Status 0 is success. 126 and 127 get their own messages, and any other status is reported with
  // its number.
  switch (WEXITSTATUS(status)) {
    case 0:
      return true;
    case 126:
      error = "the administrator's approval was refused";
      return false;
    case 127:
      error = "no authentication agent could ask for approval";
      return false;
    default:
      error = "the replacement exited with status " + std::to_string(WEXITSTATUS(status));
      return false;
  }
}

}  // namespace quorvel::platform::posix
