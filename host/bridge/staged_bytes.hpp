#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::bridge {

// Large byte arguments (a file to upload) reach the host as the body of a request to the
// application scheme, not through the message channel, which turns them into text. The page
// stages the bytes, gets a token, and names the token in its call; the call takes the bytes
// out again. Entries left unclaimed expire.
class StagedBytes {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::size_t max_total_bytes = std::size_t{1} << 30;
  static constexpr std::chrono::seconds lifetime{120};

  // Returns the token, or nothing when the bytes would exceed the total limit.
  std::optional<std::string> put(std::vector<std::uint8_t> bytes, Clock::time_point now = Clock::now());
  std::optional<std::vector<std::uint8_t>> take(const std::string& token);

 private:
  struct Entry {
    std::vector<std::uint8_t> bytes;
    Clock::time_point staged;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  std::size_t total_ = 0;
};

// The process's one staging area, shared by the scheme handler and the bridge.
StagedBytes& staged_bytes();

inline constexpr const char* staged_bytes_path = "/__quorvel_bridge/bytes";

}  // namespace quorvel::bridge
