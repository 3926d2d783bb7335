#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace quorvel::testing {

// The claims of a LiveKit token after checking its HS256 signature with `secret`; null when the
// signature does not hold.
nlohmann::json livekit_claims(const std::string& token, const std::string& secret);

// What LiveKit puts in the Authorization header of a webhook delivery of `body`.
std::string webhook_authorization(const std::string& body, const std::string& key, const std::string& secret);

}  // namespace quorvel::testing
