/*
 * Signs and checks the two kinds of credential the object store honours: presigned upload forms
 * and signed read links. Both go through mac, which keys HMAC-SHA256 with the service secret and
 * hashes a label ("post" or "get"), a newline and the text. A form's signature covers the base64
 * policy document that sign_post builds, and check_post verifies that signature before it decodes
 * anything. A link's signature covers the lines of get_text, rebuilt at check time from the path
 * key and the query, so every part that shapes the answer must match what was signed.
 */
#include "domain/storage/signing.hpp"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "domain/common/clock.hpp"
#include "domain/common/crypto.hpp"
#include "domain/common/validation.hpp"
#include "http/message.hpp"

namespace quorvel::domain::storage {

namespace {

using nlohmann::json;

constexpr const char* kAlgorithm = "HMAC-SHA256";
constexpr const char* kAlgorithmField = "x-quorvel-algorithm";
constexpr const char* kSignatureField = "x-quorvel-signature";

// sodium_bin2hex writes a terminating NUL, so the buffer has one extra byte that pop_back drops;
// the 32 bytes of a MAC give 64 lowercase hex characters.
std::string hex(const unsigned char* bytes, std::size_t size) {
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

// Sizes are compared first because sodium_memcmp needs equal lengths; the byte comparison then
// takes the same time wherever the texts differ.
bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Token characters besides letters and digits; '/' is not among them, which is how
// valid_content_type allows exactly one slash.
bool token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$&-^_.+").find(c) != std::string_view::npos;
}

// Keeps letters, digits and "-_.~" and writes every other byte as %XX in uppercase hex, byte by
// byte: a space becomes %20 and the UTF-8 bytes C3 A9 become %C3%A9.
std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// The signed text of a link: every part that shapes the answer, one per line. Names and types
// are checked to hold no line breaks before they get here.
std::string get_text(std::string_view key, std::int64_t expires, std::string_view name, std::string_view type, bool inline_view) {
  // The key is signed but never carried in the query: check_get takes it from the request, so a
  // link made for one object fails for any other.
  return std::string(key) + "\n" + std::to_string(expires) + "\n" + std::string(name) + "\n" + std::string(type) + "\n" +
         (inline_view ? "inline" : "attachment");
}

// Finds a field regardless of letter case; check_post has already refused repeated names, so the
// first match is the only one.
const std::string* field(const std::vector<std::pair<std::string, std::string>>& fields, std::string_view lower_name) {
  for (const auto& [name, value] : fields) {
    if (ascii_lower(name) == lower_name) return &value;
  }
  return nullptr;
}

}  // namespace

// Example: "attachments/ab-1" passes, while "a//b", "/a", "a/" and "../a" fail ('.' is not an
// allowed character).
bool valid_object_key(std::string_view key) {
  if (key.empty() || key.size() > 200 || key.front() == '/' || key.back() == '/') return false;
  char previous = '/';
  for (char c : key) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '/';
    if (!ok || (c == '/' && previous == '/')) return false;
    previous = c;
  }
  return true;
}

// "image/png" passes; "/png", "image/", "image/png; charset=x" and "a/b/c" fail, the last because
// its second '/' is not a token character; types over 127 characters fail too.
bool valid_content_type(std::string_view type) {
  auto slash = type.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == type.size() || type.size() > 127) return false;
  for (std::size_t i = 0; i < type.size(); ++i) {
    if (i != slash && !token_char(type[i])) return false;
  }
  return true;
}

Signer::Signer(std::string secret) : secret_(std::move(secret)) {}

// The label and newline come before the text, so a "post" signature over some text never equals a
// "get" signature over the same text.
std::string Signer::mac(std::string_view label, std::string_view text) const {
  unsigned char out[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(secret_.data()), secret_.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(label.data()), label.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>("\n"), 1);
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  crypto_auth_hmacsha256_final(&state, out);
  return hex(out, sizeof out);
}

std::vector<std::pair<std::string, std::string>> Signer::sign_post(const PostPolicy& policy) const {
  // The expiration is written with iso8601, the same function check_post uses for the current
  // time, and all three conditions are required by check_post.
  json document = {
      {"expiration", iso8601(policy.expires)},
      {"conditions",
       json::array({
           json::array({"eq", "$key", policy.key}),
           json::array({"eq", "$Content-Type", policy.content_type}),
           json::array({"content-length-range", policy.min_size, policy.max_size}),
       })},
  };
  // The signature covers the base64 text exactly as sent, so check_post can verify it before
  // parsing any JSON.
  auto encoded = base64_encode(document.dump());
  return {
      {"key", policy.key},
      {"Content-Type", policy.content_type},
      {"policy", encoded},
      {kAlgorithmField, kAlgorithm},
      {kSignatureField, mac("post", encoded)},
  };
}

// Refusals follow a fixed order: the form's shape (an unknown field 403, a repeated or missing one
// 400), then algorithm and signature, then the decoded policy, then expiry, then whether the
// posted key and type are the signed ones. Only when all pass is the policy returned, with the
// refusal empty.
Signer::Checked Signer::check_post(const std::vector<std::pair<std::string, std::string>>& fields, TimePoint now) const {
  auto refuse = [](int status, std::string code, std::string message) {
    return Checked{std::nullopt, Refusal{status, std::move(code), std::move(message)}};
  };
  auto forged = [&] { return refuse(403, "storage.signature_invalid", "The form's signature does not match its policy."); };
  // The policy covers only these five fields, so any other is refused; each name is compared, in
  // lower case, with every earlier one to catch a repeat in any letter case.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto name = ascii_lower(fields[i].first);
    if (name != "key" && name != "content-type" && name != "policy" && name != kAlgorithmField && name != kSignatureField) {
      return refuse(403, "storage.policy_violated", "The form has a field its policy does not cover.");
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (ascii_lower(fields[j].first) == name) return refuse(400, "storage.form_invalid", "A form field is given twice.");
    }
  }
  const auto* key = field(fields, "key");
  const auto* type = field(fields, "content-type");
  const auto* encoded = field(fields, "policy");
  const auto* algorithm = field(fields, kAlgorithmField);
  const auto* signature = field(fields, kSignatureField);
  if (!key || !type || !encoded || !algorithm || !signature) {
    return refuse(400, "storage.form_invalid", "The form lacks a field it needs before the file.");
  }
  // A signature under any other algorithm name counts as forged, even before the MAC is computed.
  if (*algorithm != kAlgorithm) return forged();
  // Any change to the posted policy text, or a signature made with another secret or under the
  // "get" label, fails here.
  if (!same_text(mac("post", *encoded), *signature)) return forged();

  // Signed by this service, so well formed; still read defensively.
  auto text = base64_decode(*encoded);
  if (!text) return forged();
  // Non-throwing parse: bad JSON gives a discarded value, which fails is_object below.
  auto document = json::parse(*text, nullptr, false);
  if (!document.is_object() || !document.contains("expiration") || !document["expiration"].is_string() ||
      !document.contains("conditions") || !document["conditions"].is_array()) {
    return forged();
  }
  PostPolicy policy;
  bool key_checked = false, type_checked = false, size_checked = false;
  for (const auto& condition : document["conditions"]) {
    // Every condition must be one of the three kinds sign_post writes, each a three-element array;
    // anything else is treated as forged.
    if (!condition.is_array() || condition.size() != 3) return forged();
    if (condition[0] == "eq" && condition[1] == "$key" && condition[2].is_string()) {
      policy.key = condition[2].get<std::string>();
      key_checked = true;
    } else if (condition[0] == "eq" && condition[1] == "$Content-Type" && condition[2].is_string()) {
      policy.content_type = condition[2].get<std::string>();
      type_checked = true;
    } else if (condition[0] == "content-length-range" && condition[1].is_number_unsigned() && condition[2].is_number_unsigned()) {
      policy.min_size = condition[1].get<std::uint64_t>();
      policy.max_size = condition[2].get<std::uint64_t>();
      size_checked = true;
    } else {
      return forged();
    }
  }
  // A document lacking any of the three conditions is refused even though its signature matched.
  if (!key_checked || !type_checked || !size_checked) return forged();
  auto expiration = document["expiration"].get<std::string>();
  // Compared as text, both sides produced by iso8601; an expiration equal to the current time
  // already counts as expired.
  if (iso8601(now) >= expiration) return refuse(403, "storage.policy_expired", "The form has expired.");
  if (*key != policy.key) return refuse(403, "storage.policy_violated", "The object key is not the one the form allows.");
  if (*type != policy.content_type) {
    return refuse(403, "storage.policy_violated", "The content type is not the one the form allows.");
  }
  // Checked on the signed key itself, so no policy whose key fails valid_object_key is ever
  // returned.
  if (!valid_object_key(policy.key)) return forged();
  return Checked{policy, std::nullopt};
}

std::string Signer::sign_get(const GetGrant& grant) const {
  // Example query:
  // "expires=1000&name=a%20b.pdf&type=application%2Fpdf&disposition=attachment&signature="
  // followed by 64 hex characters; name and type are percent-encoded in the query but signed as
  // raw text.
  auto expires = epoch_seconds(grant.expires);
  auto signature = mac("get", get_text(grant.key, expires, grant.file_name, grant.content_type, grant.inline_view));
  return "expires=" + std::to_string(expires) + "&name=" + percent_encode(grant.file_name) +
         "&type=" + percent_encode(grant.content_type) + "&disposition=" + (grant.inline_view ? "inline" : "attachment") +
         "&signature=" + signature;
}

// `expired` is written on every path: false at the start, true only when the signature matched but
// the deadline has passed, so the caller can tell an expired link from a bad one.
std::optional<GetGrant> Signer::check_get(std::string_view key, std::string_view query, TimePoint now, bool* expired) const {
  *expired = false;
  auto expires_text = http::query_parameter(query, "expires");
  auto name = http::query_parameter(query, "name");
  auto type = http::query_parameter(query, "type");
  auto disposition = http::query_parameter(query, "disposition");
  auto signature = http::query_parameter(query, "signature");
  // Empty name and type are allowed and signed as empty lines; expires, a signature and one of the
  // two dispositions are required.
  if (expires_text.empty() || signature.empty() || (disposition != "inline" && disposition != "attachment")) return std::nullopt;
  std::int64_t expires = 0;
  for (char c : expires_text) {
    // Only decimal digits are accepted, and the bound is checked before multiplying so expires *
    // 10 + 9 never exceeds INT64_MAX; a 20-digit value is refused.
    if (c < '0' || c > '9' || expires > (INT64_MAX - 9) / 10) return std::nullopt;
    expires = expires * 10 + (c - '0');
  }
  // A line break would shift the lines of get_text, letting one split between name and type sign
  // as another.
  if (name.find_first_of("\r\n") != std::string::npos || type.find_first_of("\r\n") != std::string::npos) return std::nullopt;
  if (!same_text(mac("get", get_text(key, expires, name, type, disposition == "inline")), signature)) return std::nullopt;
  // Expiry is judged only after the signature matched; a link is expired from its exact expiry
  // second.
  if (epoch_seconds(now) >= expires) {
    *expired = true;
    return std::nullopt;
  }
  GetGrant grant;
  grant.key = std::string(key);
  grant.file_name = name;
  grant.content_type = type;
  grant.inline_view = disposition == "inline";
  // Back from epoch seconds into a time point, the inverse of epoch_seconds in sign_get.
  grant.expires = TimePoint(std::chrono::seconds(expires));
  return grant;
}

}  // namespace quorvel::domain::storage
