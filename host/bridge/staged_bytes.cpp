/*
 * Holds staged byte buffers under random tokens until a call claims them. put first evicts expired
 * entries and then enforces the total limit; take hands each entry out once.
 */
#include "bridge/staged_bytes.hpp"

#include <random>

namespace quorvel::bridge {
namespace {

std::string random_token() {
  static thread_local std::random_device device;
  static const char hex[] = "0123456789abcdef";
  std::string token;
  // Four 32-bit draws, low nibble first, give a 32-character hex token.
  for (int i = 0; i < 4; ++i) {
    std::uint32_t value = device();
    for (int j = 0; j < 8; ++j) {
      token += hex[value & 15];
      value >>= 4;
    }
  }
  return token;
}

}  // namespace

std::optional<std::string> StagedBytes::put(std::vector<std::uint8_t> bytes, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (now - it->second.staged > lifetime) {
      total_ -= it->second.bytes.size();
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  // Written as a subtraction so the sum cannot overflow: with 900 MiB held, 124 MiB remain, so a
  // 200 MiB put is refused.
  if (bytes.size() > max_total_bytes - total_) return std::nullopt;
  std::string token = random_token();
  total_ += bytes.size();
  entries_[token] = {std::move(bytes), now};
  return token;
}

std::optional<std::vector<std::uint8_t>> StagedBytes::take(const std::string& token) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(token);
  if (found == entries_.end()) return std::nullopt;
  std::vector<std::uint8_t> bytes = std::move(found->second.bytes);
  total_ -= bytes.size();
  entries_.erase(found);
  return bytes;
}

StagedBytes& staged_bytes() {
  static StagedBytes instance;
  return instance;
}

}  // namespace quorvel::bridge
