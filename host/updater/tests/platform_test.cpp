/*
 * Tests two POSIX helpers using shell scripts in place of the real programs. ExecRestarter
 * replaces the running process with another program and keeps its arguments. PkexecRunner runs a
 * command through a pkexec program and turns the exit status into a result and an error text.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "loopback_server.hpp"
#include "platform/posix/exec_restarter.hpp"
#include "platform/posix/pkexec_runner.hpp"

namespace quorvel::platform::posix {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::filesystem::path write_script(const std::filesystem::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(path, std::filesystem::perms(0755));
  return path;
}

TEST(ExecRestarter, ReplacesTheProcessKeepingItsArguments) {
  quorvel::testing::TempDir folder;
  const auto out = folder.path() / "args";
  // The script writes each argument it gets on its own line to the file out.
  const auto program = write_script(folder.path() / "quorvel", "for arg in \"$@\"; do printf '%s\\n' \"$arg\"; done > '" + out.string() + "'\n");

  // restart replaces the calling process when it succeeds, so it runs in a forked child. Exit 0
  // then comes from the script, and _exit(3) marks a failed restart.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ExecRestarter restarter;
    restarter.restart(program);
    _exit(3);  // only reached when the restart failed
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The child was this test binary with this process's arguments.
  const std::string cmdline = read_file("/proc/self/cmdline");
  std::string expected;
  std::size_t start = cmdline.find('\0') + 1;
  while (start < cmdline.size()) {
    const std::size_t end = cmdline.find('\0', start);
    expected += cmdline.substr(start, end - start) + "\n";
    start = end + 1;
  }
  EXPECT_EQ(read_file(out), expected);

  ExecRestarter restarter;
  // A missing program yields an error text, and this process keeps running.
  EXPECT_NE(restarter.restart(folder.path() / "missing").find("cannot start"), std::string::npos);
}

// pkexec itself needs a polkit agent and a person to approve; a stand-in program with its
// exit statuses checks how the runner starts it and reads the answer.
TEST(PkexecRunner, RunsTheCommandAndReadsTheOutcome) {
  quorvel::testing::TempDir folder;
  const auto out = folder.path() / "ran";
  const auto approving = write_script(folder.path() / "pkexec", "exec \"$@\"\n");
  const auto refusing = write_script(folder.path() / "pkexec-refuses", "exit 126\n");

  std::string error;
  // An argument containing a space and a semicolon must arrive whole, showing it is not split or
  // interpreted along the way.
  EXPECT_TRUE(PkexecRunner(approving).run({"/bin/sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", "a b;c", out.string()}, error)) << error;
  EXPECT_EQ(read_file(out), "a b;c");

  // Each failure must produce its own text: exit 4 as "status 4", 126 as "refused", and a missing
  // pkexec as "cannot start".
  EXPECT_FALSE(PkexecRunner(approving).run({"/bin/sh", "-c", "exit 4"}, error));
  EXPECT_NE(error.find("status 4"), std::string::npos);
  EXPECT_FALSE(PkexecRunner(refusing).run({"/bin/true"}, error));
  EXPECT_NE(error.find("refused"), std::string::npos);
  EXPECT_FALSE(PkexecRunner((folder.path() / "none").string()).run({"/bin/true"}, error));
  EXPECT_NE(error.find("cannot start"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::platform::posix
