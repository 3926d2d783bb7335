#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "domain/common/clock.hpp"

namespace quorvel::domain {

// Bearer access tokens: JWTs signed with HS256 carrying `sub` (the user id), `iat` and `exp`.
// Verification accepts HS256 only, whatever the token's header claims.
class AccessTokens {
 public:
  AccessTokens(std::string signing_key, std::chrono::seconds lifetime, Clock clock);

  std::string issue(const std::string& user_id) const;
  // The user id of a valid, unexpired token; nullopt otherwise.
  std::optional<std::string> verify(const std::string& token) const;

 private:
  std::string key_;
  std::chrono::seconds lifetime_;
  Clock clock_;
};

// Reads the signing key file (base64 of at least 32 bytes). When the file does not exist and
// `create` is set, writes a fresh random 64-byte key there with mode 0600 first.
std::string load_signing_key(const std::filesystem::path& file, bool create);

}  // namespace quorvel::domain
