#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "domain/common/clock.hpp"

namespace quorvel::domain::voice {

// What one participant may do in one room.
struct RoomGrant {
  std::string room;
  std::string identity;
  std::string name;
  bool can_publish = false;
  bool can_subscribe = true;
  bool hidden = false;
  // LiveKit track sources ("microphone", "camera", "screen_share", "screen_share_audio").
  std::vector<std::string> publish_sources;
};

// LiveKit's access tokens (HS256 JWTs signed with the API secret, issuer = the API key) and
// the check of the tokens LiveKit signs its webhook deliveries with.
class LiveKitTokens {
 public:
  LiveKitTokens(std::string api_key, std::string api_secret, Clock clock);

  // A join token: short-lived, since it only has to get the client into the room.
  std::string room_token(const RoomGrant& grant, std::chrono::seconds lifetime = std::chrono::minutes(10)) const;
  // For the service's own calls to the room API: listing rooms and administering `room`.
  std::string admin_token(const std::string& room = {}) const;

  // The claims of a webhook delivery's token when it is signed with our secret by our key, is
  // in date, and its `sha256` claim is the digest of exactly `body`; nullopt otherwise.
  std::optional<nlohmann::json> verify_webhook(const std::string& authorization, const std::string& body) const;

  const std::string& api_key() const { return key_; }

 private:
  std::string sign(const nlohmann::json& claims) const;

  std::string key_;
  std::string secret_;
  Clock clock_;
};

}  // namespace quorvel::domain::voice
