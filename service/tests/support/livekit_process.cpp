/*
 * Runs a LiveKit server and test peers as child processes for integration tests. LiveKitProcess
 * writes a fresh key file and config into its own temporary folder in the constructor. start then
 * forks the server with its output appended to livekit.log and polls port 7880 until it accepts.
 * LiveKitPeer forks the peer binary with pipes on stdin and stdout; wait_for reads its stdout
 * lines, and leave closes stdin and reaps it.
 */
#include "support/livekit_process.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorvel::testing {

namespace {

std::string random_text(std::size_t length) {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::string text;
  // The alphabet has 62 characters; sizeof also counts the terminating zero, hence the minus one.
  for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[device() % (sizeof alphabet - 1)]);
  return text;
}

pid_t spawn(const std::vector<std::string>& args, int in_fd, int out_fd, int err_fd) {
  std::vector<char*> argv;
  // The pointers point into `args`, which is still valid in the child at execv because fork copies
  // the whole address space.
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A negative descriptor leaves that standard stream inherited; dup2 copies do not carry
    // O_CLOEXEC, so the targets survive exec while the originals close.
    if (in_fd >= 0) ::dup2(in_fd, 0);
    if (out_fd >= 0) ::dup2(out_fd, 1);
    if (err_fd >= 0) ::dup2(err_fd, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

void reap(pid_t pid) {
  int status = 0;
  // Retries only when a signal interrupted the wait; the exit status is discarded.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

bool port_answers(unsigned short port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::optional<std::filesystem::path> livekit_server_binary() {
  std::filesystem::path binary = QUORVEL_LIVEKIT_SERVER;
  if (::access(binary.c_str(), X_OK) != 0) return std::nullopt;
  return binary;
}

std::filesystem::path livekit_peer_binary() { return QUORVEL_LIVEKIT_PEER; }

// The key is a fixed prefix plus 8 random characters and the secret is 40, so each instance signs
// with its own pair.
LiveKitProcess::LiveKitProcess(const std::string& webhook_url) : key_("test" + random_text(8)), secret_(random_text(40)) {
  keys_file_ = dir_.path() / "livekit-keys";
  {
    std::ofstream keys(keys_file_);
    keys << key_ << ": " << secret_ << "\n";
  }
  ::chmod(keys_file_.c_str(), 0600);
  std::ofstream config(dir_.path() / "livekit.yaml");
  // The webhook section names the same api_key, so deliveries to webhook_url are signed with this
  // instance's secret.
  config << "port: 7880\n"
            "bind_addresses: [127.0.0.1]\n"
            "rtc: {tcp_port: 7881, udp_port: 7882, node_ip: 127.0.0.1, use_external_ip: false, "
            "enable_loopback_candidate: true}\n"
            "key_file: " << keys_file_.string() << "\n"
            "room: {auto_create: true, empty_timeout: 60, enable_remote_unmute: true}\n"
            "webhook: {api_key: " << key_ << ", urls: ['" << webhook_url << "']}\n";
}

LiveKitProcess::~LiveKitProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    reap(pid_);
  }
}

std::string LiveKitProcess::log() const {
  std::ifstream in(dir_.path() / "livekit.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void LiveKitProcess::start() {
  int log_fd = ::open((dir_.path() / "livekit.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  pid_ = spawn({livekit_server_binary()->string(), "--config", (dir_.path() / "livekit.yaml").string()}, -1, log_fd, log_fd);
  ::close(log_fd);
  // 300 attempts 50 ms apart give the server about 15 seconds; a child that already exited is
  // reaped here and its log is added to the error.
  for (int attempt = 0; attempt < 300; ++attempt) {
    if (port_answers(7880)) return;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the LiveKit server ended at start:\n" + log());
    }
    // Polling a child's listening socket: there is no event to wait on.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  throw std::runtime_error("the LiveKit server did not start listening:\n" + log());
}

void LiveKitProcess::kill_hard() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  reap(pid_);
  pid_ = -1;
}

LiveKitPeer::LiveKitPeer(const std::string& url, const std::string& token, bool publish) {
  int in_pipe[2];
  int out_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> args{livekit_peer_binary().string(), "-url", url, "-token", token};
  if (publish) args.push_back("-publish");
  pid_ = spawn(args, in_pipe[0], out_pipe[1], -1);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  // The parent closed the child's ends above, so reads on stdout_fd_ see end-of-file once the peer
  // exits, and closing stdin_fd_ gives the peer end-of-file on its input.
  stdin_fd_ = in_pipe[1];
  stdout_fd_ = out_pipe[0];
}

LiveKitPeer::~LiveKitPeer() {
  leave();
  if (stdout_fd_ >= 0) ::close(stdout_fd_);
}

std::string LiveKitPeer::wait_for(const std::string& prefix, std::chrono::seconds patience) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  while (true) {
    // Complete lines move from buffer_ to lines_; a trailing partial line stays in buffer_ until
    // more bytes arrive.
    for (auto end = buffer_.find('\n'); end != std::string::npos; end = buffer_.find('\n')) {
      lines_.push_back(buffer_.substr(0, end));
      buffer_.erase(0, end + 1);
    }
    // Lines that do not match stay in lines_ for later calls, so milestones printed out of order
    // are not lost.
    for (auto line = lines_.begin(); line != lines_.end(); ++line) {
      if (!line->starts_with(prefix)) continue;
      auto found = *line;
      lines_.erase(line);
      return found;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The deadline covers the whole call: with a patience of 20 s and 3 s already spent, poll
    // waits at most 17000 ms.
    if (left.count() <= 0 || stdout_fd_ < 0) return {};
    pollfd p{stdout_fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
    char chunk[512];
    auto got = ::read(stdout_fd_, chunk, sizeof chunk);
    if (got <= 0) return {};
    buffer_.append(chunk, static_cast<std::size_t>(got));
  }
}

void LiveKitPeer::leave() {
  if (stdin_fd_ >= 0) {
    ::close(stdin_fd_);
    stdin_fd_ = -1;
  }
  if (pid_ > 0) {
    reap(pid_);
    pid_ = -1;
  }
}

}  // namespace quorvel::testing
