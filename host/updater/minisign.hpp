#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvel::updater {

class MinisignError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An Ed25519 public key from a minisign public-key file.
struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// `encoded` is the base64 text of a whole minisign public-key file (a comment line and the key
// line), as the update settings hold it. Throws MinisignError.
MinisignPublicKey parse_minisign_public_key(std::string_view encoded);

// Checks `data` against `encoded_signature`, the base64 text of a minisign signature file: the
// key id, the signature over the data (or over its BLAKE2b-512 hash in the prehashed form) and
// the global signature binding the trusted comment. Throws MinisignError on any mismatch.
void verify_minisign(const MinisignPublicKey& key, std::span<const std::uint8_t> data,
                     std::string_view encoded_signature);

// Base64 (standard alphabet, padded); white space around the text is ignored. Throws
// MinisignError.
std::string decode_base64(std::string_view text);

}  // namespace quorvel::updater
