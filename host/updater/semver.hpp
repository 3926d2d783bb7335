#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::updater {

// A Semantic Versioning 2.0 version. Ordering follows its precedence (major, minor, patch,
// then pre-release: a release outranks its pre-releases), with build metadata compared last
// so that two different versions are never equal.
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::vector<std::string> build;

  std::string to_string() const;
};

// Leading "v" characters are ignored ("v1.2.3" is 1.2.3). Nothing when `text` is not a version.
std::optional<SemVer> parse_semver(std::string_view text);

// Negative, zero or positive as `a` ranks below, equal to or above `b`.
int compare(const SemVer& a, const SemVer& b);

}  // namespace quorvel::updater
