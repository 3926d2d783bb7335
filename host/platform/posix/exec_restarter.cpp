/*
 * Reads the running process's arguments from /proc/self/cmdline and re-executes the given
 * executable with them, with argument zero replaced by the executable's path. The function returns
 * only when execv fails, with the reason as text.
 */
#include "platform/posix/exec_restarter.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace quorvel::platform::posix {

std::string ExecRestarter::restart(const std::filesystem::path& executable) {
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  const std::string raw{std::istreambuf_iterator<char>(cmdline), {}};
  std::vector<std::string> arguments;
  // Arguments in cmdline each end with a NUL. "a\0b\0" gives "a" and "b" with no empty item after
  // the last NUL, and a final argument without a NUL is taken to the end.
  for (std::size_t start = 0; start < raw.size();) {
    const std::size_t end = raw.find('\0', start);
    arguments.push_back(raw.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string program = executable.string();
  // The char pointers point into program and arguments, which outlive the execv call.
  std::vector<char*> argv{program.data()};
  for (std::size_t i = 1; i < arguments.size(); ++i) argv.push_back(arguments[i].data());
  argv.push_back(nullptr);

  // Buffered stdio output would be lost when execv replaces the image, so every stream is flushed
  // first.
  std::fflush(nullptr);
  ::execv(program.c_str(), argv.data());
  return "cannot start " + program + ": " + std::strerror(errno);
}

}  // namespace quorvel::platform::posix
