/*
 * Decodes minisign public-key and signature files, then checks data against them with libsodium's
 * Ed25519. Both arrive as base64 of the whole text file, so each file is decoded, split into
 * lines, and its second line decoded again for the raw key or signature bytes. verify_minisign
 * checks the key id, then the signature over the data itself ("Ed") or over its BLAKE2b hash
 * ("ED"). Last, it checks the global signature over those signature bytes plus the trusted
 * comment, and any failure throws MinisignError.
 */
#include "updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorvel::updater {
namespace {

// Both prefixes are matched only at the start of a line; the text after the trusted prefix is what
// the global signature covers.
constexpr std::string_view trusted_prefix = "trusted comment: ";
constexpr std::string_view untrusted_prefix = "untrusted comment: ";

// Called before every decode; sodium_init tolerates repeated calls and reports failure with a
// negative result.
void require_sodium() {
  if (sodium_init() < 0) throw MinisignError("libsodium could not start");
}

std::string_view trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// A trailing newline adds no empty last line, because the loop stops on an empty remainder, so
// "a\nb\n" gives {"a","b"}; inner blank lines are kept.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace

std::string decode_base64(std::string_view text) {
  require_sodium();
  text = trim(text);
  // Every four characters decode to at most three bytes, plus three bytes of slack: 8 characters
  // get a 9-byte buffer, later cut to `length`.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Requiring `end` at the text's end rejects input whose decoding stops early on a stray
  // character, since no characters are set to be skipped.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    throw MinisignError("invalid base64 text");
  }
  out.resize(length);
  return out;
}

MinisignPublicKey parse_minisign_public_key(std::string_view encoded) {
  const std::string file = decode_base64(encoded);
  const auto file_lines = lines(file);
  if (file_lines.size() < 2 || file_lines[0].substr(0, untrusted_prefix.size()) != untrusted_prefix) {
    throw MinisignError("the public key is not a minisign public-key file");
  }
  const std::string raw = decode_base64(file_lines[1]);
  // The layout is 2 algorithm bytes, an 8-byte key id and a 32-byte key, hence 42 and the copy
  // offsets 2 and 10.
  if (raw.size() != 42 || raw[0] != 'E' || raw[1] != 'd') {
    throw MinisignError("the public key is not an Ed25519 minisign key");
  }
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw.data() + 2, 8);
  std::memcpy(key.key.data(), raw.data() + 10, 32);
  return key;
}

void verify_minisign(const MinisignPublicKey& key, std::span<const std::uint8_t> data,
                     std::string_view encoded_signature) {
  const std::string file = decode_base64(encoded_signature);
  const auto file_lines = lines(file);
  if (file_lines.size() < 4 || file_lines[0].substr(0, untrusted_prefix.size()) != untrusted_prefix ||
      file_lines[2].substr(0, trusted_prefix.size()) != trusted_prefix) {
    throw MinisignError("the signature is not a minisign signature file");
  }
  const std::string signature = decode_base64(file_lines[1]);
  // 2 algorithm bytes + 8 key id bytes + a 64-byte Ed25519 signature = 74.
  if (signature.size() != 74) throw MinisignError("the signature line has the wrong length");
  const std::string algorithm = signature.substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") throw MinisignError("unknown signature algorithm");
  // Comparing key ids first gives a distinct message for a signature from another key, before any
  // cryptographic check.
  if (std::memcmp(signature.data() + 2, key.key_id.data(), 8) != 0) {
    throw MinisignError("the signature was made with another key (key id mismatch)");
  }
  const auto* signature_bytes = reinterpret_cast<const unsigned char*>(signature.data() + 10);

  int verified = -1;
  if (algorithm == "ED") {
    // The prehashed form signs the 64-byte unkeyed BLAKE2b hash of the data, not the data itself.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    if (crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0) != 0) {
      throw MinisignError("cannot hash the package");
    }
    verified = crypto_sign_verify_detached(signature_bytes, hash.data(), hash.size(), key.key.data());
  } else {
    verified = crypto_sign_verify_detached(signature_bytes, data.data(), data.size(), key.key.data());
  }
  if (verified != 0) throw MinisignError("the package does not match its signature");

  const std::string global = decode_base64(file_lines[3]);
  if (global.size() != crypto_sign_BYTES) throw MinisignError("the global signature has the wrong length");
  const std::string_view comment = file_lines[2].substr(trusted_prefix.size());
  // The global signature covers the 64 data-signature bytes followed by the trusted comment text,
  // so editing either comment breaks this check.
  std::vector<unsigned char> signed_comment(signature_bytes, signature_bytes + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global.data()), signed_comment.data(),
                                  signed_comment.size(), key.key.data()) != 0) {
    throw MinisignError("the trusted comment does not match its signature");
  }
}

}  // namespace quorvel::updater
