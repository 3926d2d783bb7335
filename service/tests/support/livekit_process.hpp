#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace quorvel::testing {

// The LiveKit server binary the install script builds; empty when it is not there.
std::optional<std::filesystem::path> livekit_server_binary();

// A real LiveKit server on 127.0.0.1 (fixed ports: tests that use it run alone in a network
// namespace with only loopback), with a fresh key and secret in a private key file and its
// webhooks sent to `webhook_url`. Stopped and waited for on scope exit.
class LiveKitProcess {
 public:
  explicit LiveKitProcess(const std::string& webhook_url);
  ~LiveKitProcess();
  LiveKitProcess(const LiveKitProcess&) = delete;
  LiveKitProcess& operator=(const LiveKitProcess&) = delete;

  std::string url() const { return "ws://127.0.0.1:7880"; }
  const std::filesystem::path& keys_file() const { return keys_file_; }
  const std::string& api_key() const { return key_; }
  const std::string& api_secret() const { return secret_; }
  std::string log() const;

  // Starts the server and waits until it answers HTTP.
  void start();
  // SIGKILL and wait: rooms vanish without a single webhook.
  void kill_hard();

 private:
  TempDir dir_;
  std::filesystem::path keys_file_;
  std::string key_;
  std::string secret_;
  pid_t pid_ = -1;
};

// One real participant (the Go test peer): joins with a token, connects its media transports,
// optionally publishes a silent microphone. Leaves when told or on scope exit.
class LiveKitPeer {
 public:
  LiveKitPeer(const std::string& url, const std::string& token, bool publish);
  ~LiveKitPeer();
  LiveKitPeer(const LiveKitPeer&) = delete;
  LiveKitPeer& operator=(const LiveKitPeer&) = delete;

  // The first line the peer printed that starts with `prefix` and was not asked for before (the
  // milestones may come in any order); empty when the peer ended or printed no such line in
  // `patience`.
  std::string wait_for(const std::string& prefix, std::chrono::seconds patience = std::chrono::seconds(20));
  // Says goodbye to the room and waits for the process.
  void leave();

 private:
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  std::string buffer_;
  std::vector<std::string> lines_;
};

std::filesystem::path livekit_peer_binary();

}  // namespace quorvel::testing
