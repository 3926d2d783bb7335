#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "updater/semver.hpp"

namespace quorvel::updater {

// What this build installs: target, architecture and bundle type, as the release manifest
// names platforms ("linux-x86_64-tar", else "linux-x86_64").
struct PlatformKey {
  std::string target;
  std::string arch;
  std::string bundle_type;
};

// The running build's platform.
PlatformKey current_platform();

// The release a manifest offers to this platform.
struct Release {
  SemVer version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // RFC 3339, as the manifest wrote it
  std::string url;
  std::string signature;  // base64 text of the minisign signature file
};

// A manifest that is not valid for this platform; the message says why.
class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Release parse_manifest(std::string_view body, const PlatformKey& platform);

}  // namespace quorvel::updater
