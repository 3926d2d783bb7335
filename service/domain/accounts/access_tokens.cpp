/*
 * Issues and checks bearer access tokens as HS256 JWTs through libjwt, and loads or first creates
 * the signing key file they share. load_signing_key produces the key string that the AccessTokens
 * constructor then requires to be at least 32 bytes. issue and verify both read the injected
 * clock, so the expiry written by one is judged against the same time source by the other.
 */
#include "domain/accounts/access_tokens.hpp"

#include <fcntl.h>
#include <jwt.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "domain/common/crypto.hpp"

namespace quorvel::domain {

namespace {

// Deleter for JwtPtr, so a jwt_t is released on every throw or early return once it has an owner.
struct JwtFree {
  void operator()(jwt_t* jwt) const { jwt_free(jwt); }
};
using JwtPtr = std::unique_ptr<jwt_t, JwtFree>;

// Shared by the constructor and load_signing_key, so any key file that loads also passes
// construction.
constexpr std::size_t kMinimumKeyBytes = 32;

}  // namespace

AccessTokens::AccessTokens(std::string signing_key, std::chrono::seconds lifetime, Clock clock)
    : key_(std::move(signing_key)), lifetime_(lifetime), clock_(std::move(clock)) {
  if (key_.size() < kMinimumKeyBytes) throw std::invalid_argument("the signing key is shorter than 32 bytes");
}

// exp is iat plus the lifetime. For example, a clock at 1000 with a 900 s lifetime gives iat 1000
// and exp 1900. The || chain stops at the first failing libjwt call and throws.
std::string AccessTokens::issue(const std::string& user_id) const {
  jwt_t* raw = nullptr;
  if (jwt_new(&raw) != 0) throw std::runtime_error("jwt_new failed");
  JwtPtr jwt(raw);
  auto now = epoch_seconds(clock_());
  if (jwt_add_grant(jwt.get(), "sub", user_id.c_str()) != 0 || jwt_add_grant_int(jwt.get(), "iat", now) != 0 ||
      jwt_add_grant_int(jwt.get(), "exp", now + lifetime_.count()) != 0 ||
      jwt_set_alg(jwt.get(), JWT_ALG_HS256, reinterpret_cast<const unsigned char*>(key_.data()),
                  static_cast<int>(key_.size())) != 0) {
    throw std::runtime_error("the access token could not be built");
  }
  // The returned C string is copied into a std::string and then released with std::free.
  char* encoded = jwt_encode_str(jwt.get());
  if (!encoded) throw std::runtime_error("the access token could not be signed");
  std::string token(encoded);
  std::free(encoded);
  return token;
}

// Every rejection gives nullopt rather than an exception, and tokens over 8192 characters are
// refused before decoding.
std::optional<std::string> AccessTokens::verify(const std::string& token) const {
  // An unsigned token ("alg":"none") must never get as far as the library's decoder with a key.
  if (token.empty() || token.back() == '.' || token.size() > 8192) return std::nullopt;
  jwt_t* raw = nullptr;
  // A failed decode may still leave raw set, so it is freed by hand because no JwtPtr owns it yet.
  if (jwt_decode(&raw, token.c_str(), reinterpret_cast<const unsigned char*>(key_.data()), static_cast<int>(key_.size())) != 0) {
    if (raw) jwt_free(raw);
    return std::nullopt;
  }
  JwtPtr jwt(raw);
  if (jwt_get_alg(jwt.get()) != JWT_ALG_HS256) return std::nullopt;
  // errno is cleared first, so any nonzero value afterwards comes from the exp lookup. A token
  // whose exp is 1900 is refused from clock 1900 on.
  errno = 0;
  long exp = jwt_get_grant_int(jwt.get(), "exp");
  if (errno != 0 || exp <= epoch_seconds(clock_())) return std::nullopt;
  const char* sub = jwt_get_grant(jwt.get(), "sub");
  // A missing or empty sub is refused, so callers never receive an empty user id.
  if (!sub || !*sub) return std::nullopt;
  return std::string(sub);
}

// With O_EXCL, if the file appears between the exists check and open, EEXIST is tolerated and that
// file is read instead. The 64 random bytes are wiped once they are encoded.
std::string load_signing_key(const std::filesystem::path& file, bool create) {
  if (create && !std::filesystem::exists(file)) {
    unsigned char key[64];
    randombytes_buf(key, sizeof key);
    std::string text = base64_encode(std::string_view(reinterpret_cast<const char*>(key), sizeof key)) + "\n";
    sodium_memzero(key, sizeof key);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
      throw std::runtime_error("cannot create the signing key file " + file.string() + ": " + std::strerror(errno));
    }
    if (fd >= 0) {
      bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
      ::close(fd);
      // After a short write or a failed fsync, the file is removed, so a later start does not load
      // a truncated key.
      if (!written) {
        std::filesystem::remove(file);
        throw std::runtime_error("cannot write the signing key file " + file.string());
      }
    }
  }
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read the signing key file " + file.string());
  std::stringstream content;
  content << in.rdbuf();
  auto key = base64_decode(content.str());
  // Text that does not decode, or decodes to fewer than 32 bytes, is refused here rather than in
  // the constructor.
  if (!key || key->size() < kMinimumKeyBytes) {
    throw std::runtime_error("the signing key file " + file.string() + " must hold base64 text of at least 32 bytes");
  }
  return *key;
}

}  // namespace quorvel::domain
