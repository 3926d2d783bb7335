#include "platform/posix/spawn_url_opener.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace quorvel::platform::posix {

bool SpawnUrlOpener::open(const std::string& url) {
  std::string program = program_;
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (failed != 0) {
    std::fprintf(stderr, "quorvel: could not start %s: %s\n", program.c_str(), std::strerror(failed));
    return false;
  }
  // The opener may outlive the request by far (it can be the browser itself); nobody waits for
  // it, but it must not stay behind as a zombie.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace quorvel::platform::posix
