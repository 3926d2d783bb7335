/*
 * Turns an update server's JSON response into a Release for one platform, and throws ManifestError
 * with a reason when a required part is missing or malformed. parse_manifest parses the body and
 * reads a semantic version, plus optional notes and pub_date; pub_date must pass is_rfc3339. It
 * then takes url and signature either from the `platforms` entry matching the PlatformKey or from
 * top-level fields. current_platform builds that key from compile-time architecture macros, always
 * with target "linux" and bundle "tar".
 */
#include "updater/manifest.hpp"

#include <nlohmann/json.hpp>

namespace quorvel::updater {
namespace {

using Json = nlohmann::json;

[[noreturn]] void deserialize_error(const std::string& detail) {
  throw ManifestError("failed to deserialize update response: " + detail);
}

// A range that runs past the end yields false instead of reading out of bounds, so is_rfc3339 can
// test positions before checking the length.
bool digits(std::string_view text, std::size_t pos, std::size_t count) {
  if (pos + count > text.size()) return false;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// RFC 3339 date-time: 2024-05-01T12:30:00Z, with optional fractions and a numeric offset.
bool is_rfc3339(std::string_view text) {
  // The minimum of 20 characters is the shortest accepted form, "YYYY-MM-DDTHH:MM:SSZ"; the
  // separator may be 'T', 't' or a space.
  if (!digits(text, 0, 4) || text.size() < 20 || text[4] != '-' || !digits(text, 5, 2) || text[7] != '-' ||
      !digits(text, 8, 2) || (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || !digits(text, 11, 2) ||
      text[13] != ':' || !digits(text, 14, 2) || text[16] != ':' || !digits(text, 17, 2)) {
    return false;
  }
  // Reads a two-digit field as a number, e.g. "05" gives 5.
  const auto two = [&](std::size_t pos) { return (text[pos] - '0') * 10 + (text[pos + 1] - '0'); };
  // Each field is bounded on its own: the day may be 31 in any month, and a second of 60 is
  // accepted.
  if (two(5) < 1 || two(5) > 12 || two(8) < 1 || two(8) > 31 || two(11) > 23 || two(14) > 59 || two(17) > 60) {
    return false;
  }
  std::size_t pos = 19;
  // An optional fraction needs at least one digit after the dot and may have any number of them.
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == start) return false;
  }
  // 'Z' must be the last character; otherwise the offset must be exactly six characters, e.g.
  // "+05:30" after the seconds gives a length of 25.
  if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) return pos + 1 == text.size();
  return pos + 6 == text.size() && (text[pos] == '+' || text[pos] == '-') && digits(text, pos + 1, 2) &&
         text[pos + 3] == ':' && digits(text, pos + 4, 2) && two(pos + 1) <= 23 && two(pos + 4) <= 59;
}

// An absent key and a null value both give nullopt, while any other non-string value throws
// instead of being ignored.
std::optional<std::string> optional_text(const Json& manifest, const char* key) {
  const auto found = manifest.find(key);
  if (found == manifest.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) deserialize_error(std::string("`") + key + "` must be a string");
  return found->get<std::string>();
}

// Both keys are checked before either is assigned, and `where` names the platform entry in the
// error message.
void read_entry(const Json& entry, Release& release, const std::string& where) {
  if (!entry.is_object()) deserialize_error(where + " must be an object");
  for (const char* key : {"url", "signature"}) {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_string()) {
      deserialize_error(where + " needs a string `" + key + "`");
    }
  }
  release.url = entry["url"].get<std::string>();
  release.signature = entry["signature"].get<std::string>();
}

}  // namespace

PlatformKey current_platform() {
#if defined(__x86_64__)
  const char* arch = "x86_64";
#elif defined(__aarch64__)
  const char* arch = "aarch64";
#elif defined(__i386__)
  const char* arch = "i686";
#elif defined(__arm__)
  const char* arch = "armv7";
#else
#error "unknown architecture for the update manifest"
#endif
  return {"linux", arch, "tar"};
}

Release parse_manifest(std::string_view body, const PlatformKey& platform) {
  Json manifest;
  try {
    manifest = Json::parse(body);
  } catch (const Json::exception& e) {
    deserialize_error(e.what());
  }
  if (!manifest.is_object()) deserialize_error("the manifest must be a JSON object");

  Release release;
  const auto version = manifest.find("version");
  if (version == manifest.end() || !version->is_string()) deserialize_error("missing string `version`");
  // An empty result from parse_semver is reported together with the offending version text.
  const auto parsed = parse_semver(version->get<std::string>());
  if (!parsed) deserialize_error("`" + version->get<std::string>() + "` is not a semantic version");
  release.version = *parsed;
  release.notes = optional_text(manifest, "notes");
  release.pub_date = optional_text(manifest, "pub_date");
  if (release.pub_date && !is_rfc3339(*release.pub_date)) {
    deserialize_error("`pub_date` is not an RFC 3339 date and time");
  }

  // A null `platforms` counts as absent and falls through to the flat form; once it is present,
  // the top-level url and signature are never read.
  if (const auto platforms = manifest.find("platforms"); platforms != manifest.end() && !platforms->is_null()) {
    if (!platforms->is_object()) deserialize_error("`platforms` must be an object");
    // For {"linux","x86_64","tar"}, this tries "linux-x86_64-tar" first and then "linux-x86_64".
    const std::string with_bundle = platform.target + "-" + platform.arch + "-" + platform.bundle_type;
    const std::string without_bundle = platform.target + "-" + platform.arch;
    if (const auto entry = platforms->find(with_bundle); entry != platforms->end()) {
      read_entry(*entry, release, "platform `" + with_bundle + "`");
    } else if (const auto fallback = platforms->find(without_bundle); fallback != platforms->end()) {
      read_entry(*fallback, release, "platform `" + without_bundle + "`");
    } else {
      // Thrown directly, so this message lacks the "failed to deserialize" prefix.
      throw ManifestError("the platform `" + with_bundle + "` was not found on the response `platforms` object");
    }
    return release;
  }

  const auto url = manifest.find("url");
  if (url == manifest.end() || !url->is_string()) {
    throw ManifestError("the `url` field was not set on the updater response");
  }
  const auto signature = manifest.find("signature");
  if (signature == manifest.end() || !signature->is_string()) {
    throw ManifestError("the `signature` field was not set on the updater response");
  }
  release.url = url->get<std::string>();
  release.signature = signature->get<std::string>();
  return release;
}

}  // namespace quorvel::updater
