/*
 * Parses, prints and orders semantic versions. parse_semver drops any leading 'v' characters, cuts
 * off build metadata after the first '+', then cuts off pre-release after the first '-' in what
 * remains. What is left must be exactly three dot-separated numbers with no leading zeros that fit
 * in 64 bits. compare checks major, minor and patch, then the pre-release lists, then the build
 * lists. It orders both lists with compare_identifiers, where numeric identifiers rank by value
 * and below alphanumeric ones.
 */
#include "updater/semver.hpp"

#include <charconv>

namespace quorvel::updater {
namespace {

bool is_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool is_identifier(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
  }
  return true;
}

std::optional<std::uint64_t> number(std::string_view text) {
  // The single digit "0" is allowed, but any other leading zero is refused. from_chars reports
  // overflow above 2^64-1, so "18446744073709551616" gives nullopt.
  if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Empty pieces are kept, so callers can reject them. "a..b" splits into "a", "", "b", and "" gives
// one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Leading zeros are stripped first, so values compare by digit count and then lexically. For
// example, "2" against "11" gives -1 because 1 digit < 2 digits. If the values are equal ("007"
// and "7"), the longer original string ranks higher.
int compare_numbers(std::string_view a, std::string_view b) {
  // Numeric identifiers may be longer than 64 bits; compare them as digit strings.
  const auto strip = [](std::string_view s) {
    while (s.size() > 1 && s[0] == '0') s.remove_prefix(1);
    return s;
  };
  const std::string_view x = strip(a);
  const std::string_view y = strip(b);
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Identifiers are paired position by position. Two numeric ones compare by value, a numeric one
// ranks below an alphanumeric one, and two alphanumeric ones compare as bytes. If one list is a
// prefix of the other, the shorter ranks lower, so alpha < alpha.1.
int compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool a_numeric = is_digits(a[i]);
    const bool b_numeric = is_digits(b[i]);
    int c = 0;
    if (a_numeric && b_numeric) c = compare_numbers(a[i], b[i]);
    else if (a_numeric != b_numeric) c = a_numeric ? -1 : 1;
    else c = a[i].compare(b[i]) < 0 ? -1 : (a[i] == b[i] ? 0 : 1);
    if (c != 0) return c;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

std::string SemVer::to_string() const {
  // The canonical form has no 'v' prefix. Pre-release identifiers follow '-' and build identifiers
  // follow '+', each joined by '.'.
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre_release.size(); ++i) out += (i == 0 ? "-" : ".") + pre_release[i];
  for (std::size_t i = 0; i < build.size(); ++i) out += (i == 0 ? "+" : ".") + build[i];
  return out;
}

std::optional<SemVer> parse_semver(std::string_view text) {
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  SemVer version;

  // Build metadata is cut first because its identifiers may contain '-'. Looking for '-' first
  // would split "1.2.3+a-b" inside the build part. A bare trailing '+' yields one empty identifier
  // and is refused.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    for (const auto identifier : split(text.substr(plus + 1), '.')) {
      if (!is_identifier(identifier)) return std::nullopt;
      version.build.emplace_back(identifier);
    }
    text = text.substr(0, plus);
  }
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    for (const auto identifier : split(text.substr(dash + 1), '.')) {
      if (!is_identifier(identifier)) return std::nullopt;
      // Only pre-release identifiers refuse a leading zero ("1.2.3-01"). Build identifiers may
      // keep one.
      if (is_digits(identifier) && identifier.size() > 1 && identifier[0] == '0') return std::nullopt;
      version.pre_release.emplace_back(identifier);
    }
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  const auto major = number(core[0]);
  const auto minor = number(core[1]);
  const auto patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

int compare(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A release ranks above a pre-release with the same core: 1.0.0-rc.1 < 1.0.0.
  if (a.pre_release.empty() != b.pre_release.empty()) return a.pre_release.empty() ? 1 : -1;
  if (const int c = compare_identifiers(a.pre_release, b.pre_release); c != 0) return c;
  // Once precedence ties, versions that differ only in build metadata still do not compare equal.
  // A version with build metadata ranks above the same one without it.
  if (a.build.empty() != b.build.empty()) return a.build.empty() ? -1 : 1;
  return compare_identifiers(a.build, b.build);
}

}  // namespace quorvel::updater
