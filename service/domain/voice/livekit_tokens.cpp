/*
 * Mints and checks LiveKit's HS256 JSON Web Tokens, with the API key as issuer and the API secret
 * as signing key. sign turns a claims object into a token; room_token and admin_token fill in
 * those claims with a not-before time set back by kClockLeeway. verify_webhook works the other way
 * for incoming webhooks: it decodes the bearer token, checks algorithm, issuer and time window,
 * and accepts only when the token's sha256 claim matches the body.
 */
#include "domain/voice/livekit_tokens.hpp"

#include <jwt.h>
#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "domain/common/crypto.hpp"

namespace quorvel::domain::voice {

namespace {

// Deleter so a jwt_t is freed on every return and throw once it is wrapped in JwtPtr.
struct JwtFree {
  void operator()(jwt_t* jwt) const { jwt_free(jwt); }
};
using JwtPtr = std::unique_ptr<jwt_t, JwtFree>;

// LiveKit's clock and ours may differ a little; a token made "now" must already be valid there.
constexpr std::int64_t kClockLeeway = 60;
// Longest webhook token accepted; longer ones are refused before decoding.
constexpr std::size_t kMaxWebhookToken = 8192;

// Base64 of the SHA-256 of the raw body bytes, the form compared with the token's sha256 claim.
std::string body_digest(const std::string& body) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(body.data()), body.size());
  return base64_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

}  // namespace

LiveKitTokens::LiveKitTokens(std::string api_key, std::string api_secret, Clock clock)
    : key_(std::move(api_key)), secret_(std::move(api_secret)), clock_(std::move(clock)) {}

std::string LiveKitTokens::sign(const nlohmann::json& claims) const {
  jwt_t* raw = nullptr;
  if (jwt_new(&raw) != 0) throw std::runtime_error("jwt_new failed");
  JwtPtr jwt(raw);
  if (jwt_add_grants_json(jwt.get(), claims.dump().c_str()) != 0 ||
      jwt_set_alg(jwt.get(), JWT_ALG_HS256, reinterpret_cast<const unsigned char*>(secret_.data()),
                  static_cast<int>(secret_.size())) != 0) {
    throw std::runtime_error("the LiveKit token could not be built");
  }
  // The encoded text is copied into a std::string and the library's buffer released with
  // std::free.
  char* encoded = jwt_encode_str(jwt.get());
  if (!encoded) throw std::runtime_error("the LiveKit token could not be signed");
  std::string token(encoded);
  std::free(encoded);
  return token;
}

std::string LiveKitTokens::room_token(const RoomGrant& grant, std::chrono::seconds lifetime) const {
  auto now = epoch_seconds(clock_());
  // canPublishData follows can_publish, so a grant that cannot publish media cannot send data
  // either.
  nlohmann::json video{{"room", grant.room},
                       {"roomJoin", true},
                       {"canPublish", grant.can_publish},
                       {"canSubscribe", grant.can_subscribe},
                       {"canPublishData", grant.can_publish},
                       {"canPublishSources", grant.publish_sources}};
  // hidden is written only when set; otherwise the claim is absent.
  if (grant.hidden) video["hidden"] = true;
  // Example: with the clock at 1000 and a lifetime of 600, nbf is 940 and exp is 1600.
  return sign({{"iss", key_},
               {"sub", grant.identity},
               {"name", grant.name},
               {"nbf", now - kClockLeeway},
               {"exp", now + lifetime.count()},
               {"video", video}});
}

std::string LiveKitTokens::admin_token(const std::string& room) const {
  auto now = epoch_seconds(clock_());
  nlohmann::json video{{"roomList", true}, {"roomAdmin", true}};
  if (!room.empty()) video["room"] = room;
  // Admin tokens live 60 seconds; with an empty room the grant names no room.
  return sign({{"iss", key_}, {"nbf", now - kClockLeeway}, {"exp", now + 60}, {"video", video}});
}

std::optional<nlohmann::json> LiveKitTokens::verify_webhook(const std::string& authorization, const std::string& body) const {
  // A leading "Bearer " is removed when present; otherwise the whole header is taken as the token.
  std::string token = authorization.starts_with("Bearer ") ? authorization.substr(7) : authorization;
  // An unsigned token ("alg":"none", empty signature) never reaches the decoder.
  if (token.empty() || token.size() > kMaxWebhookToken || token.back() == '.') return std::nullopt;
  jwt_t* raw = nullptr;
  if (jwt_decode(&raw, token.c_str(), reinterpret_cast<const unsigned char*>(secret_.data()),
                 static_cast<int>(secret_.size())) != 0) {
    if (raw) jwt_free(raw);
    return std::nullopt;
  }
  JwtPtr jwt(raw);
  // jwt_decode checks the signature with the secret; the algorithm must then also be HS256
  // exactly.
  if (jwt_get_alg(jwt.get()) != JWT_ALG_HS256) return std::nullopt;
  const char* issuer = jwt_get_grant(jwt.get(), "iss");
  if (!issuer || key_ != issuer) return std::nullopt;
  auto now = epoch_seconds(clock_());
  errno = 0;
  // errno tells a missing or unreadable claim apart: a missing exp refuses the token, a missing
  // nbf is allowed; both limits get kClockLeeway seconds of slack.
  long exp = jwt_get_grant_int(jwt.get(), "exp");
  if (errno != 0 || exp + kClockLeeway < now) return std::nullopt;
  errno = 0;
  long nbf = jwt_get_grant_int(jwt.get(), "nbf");
  if (errno == 0 && nbf > now + kClockLeeway) return std::nullopt;
  const char* digest = jwt_get_grant(jwt.get(), "sha256");
  auto expected = body_digest(body);
  // The digest is compared in constant time and must equal the body's own, which ties the token to
  // this exact body.
  if (!digest || std::string_view(digest).size() != expected.size() ||
      sodium_memcmp(digest, expected.data(), expected.size()) != 0) {
    return std::nullopt;
  }
  char* claims = jwt_get_grants_json(jwt.get(), nullptr);
  if (!claims) return std::nullopt;
  // The claims come back parsed; text that will not parse is refused.
  auto parsed = nlohmann::json::parse(claims, nullptr, false);
  std::free(claims);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

}  // namespace quorvel::domain::voice
