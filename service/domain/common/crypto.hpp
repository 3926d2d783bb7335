#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::domain {

// Must run once before any other call here (libsodium's own initialisation).
void init_crypto();

// Unguessable opaque text (base64url without padding) from `bytes` random bytes.
std::string random_token(std::size_t bytes = 32);

// Stored form of a high-entropy token: a keyless BLAKE2b digest in hex. Tokens are random, so a
// fast digest is enough; only passwords need the slow hash.
std::string token_digest(std::string_view token);

// Random (version 4) UUID in its 36-character form.
std::string new_uuid();

// argon2id in libsodium's self-describing string form.
std::string hash_password(std::string_view password);
bool verify_password(const std::string& stored_hash, std::string_view password);

std::string base64_encode(std::string_view bytes);
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace quorvel::domain
