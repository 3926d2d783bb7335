/*
 * Makes the random hex key that page calls must carry, and compares a received key against it.
 */
#include "bridge/call_key.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace quorvel::bridge {

std::string new_call_key() {
  std::array<std::uint8_t, 24> bytes{};
  std::size_t filled = 0;
  // getrandom may fill fewer bytes than asked or fail with EINTR, so it is retried until all 24
  // bytes are set.
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("no randomness for the bridge's call key: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string key;
  key.reserve(bytes.size() * 2);
  // High nibble first: 0x3f gives "3f", so every key is 48 lowercase hex characters.
  for (const auto byte : bytes) {
    key += digits[byte >> 4];
    key += digits[byte & 0x0f];
  }
  return key;
}

bool call_key_matches(std::string_view expected, std::string_view given) {
  // An empty expected key matches nothing, not even an empty given one.
  if (expected.empty() || expected.size() != given.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
  }
  return difference == 0;
}

}  // namespace quorvel::bridge
