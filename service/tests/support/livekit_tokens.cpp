/*
 * Test helpers for LiveKit JWTs built on libjwt: one checks an HS256 token against a secret and
 * returns its claims, the other builds the signed Authorization value for a webhook body.
 */
#include "support/livekit_tokens.hpp"

#include <jwt.h>
#include <sodium.h>

#include <chrono>
#include <cstdlib>

#include "domain/common/crypto.hpp"

namespace quorvel::testing {

nlohmann::json livekit_claims(const std::string& token, const std::string& secret) {
  jwt_t* jwt = nullptr;
  if (jwt_decode(&jwt, token.c_str(), reinterpret_cast<const unsigned char*>(secret.data()), static_cast<int>(secret.size())) != 0) {
    if (jwt) jwt_free(jwt);
    // A bad signature or a malformed token gives JSON null; a partly built jwt is freed first.
    return nullptr;
  }
  char* text = jwt_get_grants_json(jwt, nullptr);
  auto claims = nlohmann::json::parse(text ? text : "null");
  std::free(text);
  jwt_free(jwt);
  return claims;
}

std::string webhook_authorization(const std::string& body, const std::string& key, const std::string& secret) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(body.data()), body.size());
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The body's SHA-256 digest goes base64-encoded into the sha256 claim, and the token is valid
  // from now for 300 seconds.
  nlohmann::json claims{{"iss", key},
                        {"nbf", now},
                        {"exp", now + 300},
                        {"sha256", domain::base64_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest))}};
  jwt_t* jwt = nullptr;
  jwt_new(&jwt);
  jwt_add_grants_json(jwt, claims.dump().c_str());
  jwt_set_alg(jwt, JWT_ALG_HS256, reinterpret_cast<const unsigned char*>(secret.data()), static_cast<int>(secret.size()));
  char* encoded = jwt_encode_str(jwt);
  std::string token(encoded);
  std::free(encoded);
  jwt_free(jwt);
  return token;
}

}  // namespace quorvel::testing
