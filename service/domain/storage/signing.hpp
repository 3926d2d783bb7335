#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::domain::storage {

using TimePoint = std::chrono::system_clock::time_point;

// What a presigned form allows: one object under an exact key, of an exact content type, with
// a size in [min_size, max_size], posted before `expires`.
struct PostPolicy {
  std::string key;
  std::string content_type;
  std::uint64_t min_size = 1;
  std::uint64_t max_size = 0;
  TimePoint expires;
};

// The form a client posts: the target and the fields, in the order they are to be sent, the
// file going last under the name `file`.
struct UploadForm {
  std::string url;
  std::vector<std::pair<std::string, std::string>> fields;
};

// A signed link reading one object until `expires`, answered under a given file name and type.
struct GetGrant {
  std::string key;
  std::string file_name;
  std::string content_type;
  bool inline_view = false;  // shown in place (checked images) rather than saved
  TimePoint expires;
};

// Signs and checks forms and links with HMAC-SHA256 under a secret that only the service holds.
// The two kinds are signed under different labels, so a form's signature never passes as a
// link's or the other way round.
class Signer {
 public:
  explicit Signer(std::string secret);

  // The fields of a form for `policy` (`key`, `Content-Type`, `policy`, the algorithm and the
  // signature), in that order.
  std::vector<std::pair<std::string, std::string>> sign_post(const PostPolicy& policy) const;
  // Checks the fields of a posted form and reads its policy back; the text says what is wrong.
  struct Refusal {
    int status;
    std::string code;
    std::string message;
  };
  using Checked = std::pair<std::optional<PostPolicy>, std::optional<Refusal>>;
  Checked check_post(const std::vector<std::pair<std::string, std::string>>& fields, TimePoint now) const;

  // The query string of a signed link (without '?'), and the check of one.
  std::string sign_get(const GetGrant& grant) const;
  std::optional<GetGrant> check_get(std::string_view key, std::string_view query, TimePoint now, bool* expired) const;

 private:
  std::string mac(std::string_view label, std::string_view text) const;

  std::string secret_;
};

// Keys are made by the service: segments of letters, digits, '-' and '_' joined by '/'. Nothing
// else is ever accepted as a key, so a key always names a file below the store's folder.
bool valid_object_key(std::string_view key);

// A MIME type of the form type/subtype with token characters, without parameters.
bool valid_content_type(std::string_view type);

}  // namespace quorvel::domain::storage
