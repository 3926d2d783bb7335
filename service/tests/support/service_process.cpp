#include "support/service_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorvel::testing {

namespace {

constexpr const char* kBinary = QUORVEL_SERVICE_BINARY;

pid_t spawn(const std::vector<std::string>& args, int stdout_fd, int stderr_fd) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(kBinary));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(stdout_fd, STDOUT_FILENO);
    ::dup2(stderr_fd, STDERR_FILENO);
    ::execv(kBinary, argv.data());
    ::_exit(127);
  }
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Gives the exit code on a normal exit and otherwise 128 plus the signal, so SIGKILL (9) reports
  // 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

ServiceProcess::ServiceProcess(std::vector<std::string> extra_args, std::optional<std::filesystem::path> data_dir) {
  if (data_dir) {
    data_dir_ = *data_dir;
  } else {
    owned_data_ = std::make_unique<TempDir>();
    data_dir_ = owned_data_->path();
  }
  std::vector<std::string> args{"--listen", "127.0.0.1", "--port", "0", "--data-dir", data_dir_.string(), "--threads", "4"};
  args.insert(args.end(), extra_args.begin(), extra_args.end());

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int log_fd = ::open((log_dir_.path() / "stderr.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  pid_ = spawn(args, pipe_fds[1], log_fd);
  ::close(pipe_fds[1]);
  ::close(log_fd);
  stdout_fd_ = pipe_fds[0];

  std::string out;
  const std::string marker = "listening on ";
  while (out.find('\n') == std::string::npos) {
    pollfd p{stdout_fd_, POLLIN, 0};
    // Each wait for output is capped at 20 seconds; a timeout, end-of-file or read error stops
    // reading and falls through to the marker check.
    if (::poll(&p, 1, 20000) <= 0) break;
    char chunk[256];
    auto n = ::read(stdout_fd_, chunk, sizeof chunk);
    if (n <= 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  auto at = out.find(marker);
  if (at == std::string::npos) {
    ::kill(pid_, SIGKILL);
    wait_for(pid_);
    pid_ = -1;
    throw std::runtime_error("quorvel-service did not start: " + out + read_file(log_dir_.path() / "stderr.log"));
  }
  origin_ = out.substr(at + marker.size(), out.find('\n', at) - at - marker.size());
}

ServiceProcess::~ServiceProcess() {
  // stdout_fd_ stays open after the start line has been read and is closed only here.
  if (pid_ > 0) stop();
  if (stdout_fd_ >= 0) ::close(stdout_fd_);
}

std::string ServiceProcess::log() const { return read_file(log_dir_.path() / "stderr.log"); }

int ServiceProcess::stop() {
  // Returns -1 when no child is running.
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = wait_for(pid_);
  pid_ = -1;
  return status;
}

void ServiceProcess::kill_hard() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  wait_for(pid_);
  pid_ = -1;
}

int ServiceProcess::run(const std::vector<std::string>& args, std::string* output) {
  TempDir capture;
  auto file = capture.path() / "output.txt";
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  // The same descriptor serves as stdout and stderr, so output holds both streams interleaved.
  pid_t pid = spawn(args, fd, fd);
  ::close(fd);
  int status = wait_for(pid);
  if (output) *output = read_file(file);
  return status;
}

}  // namespace quorvel::testing
