#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "http/message.hpp"

namespace quorvel::domain {

// The desktop release channel under /downloads/desktop: the release manifest "latest.json" and
// the packages it points at, served from a release folder that a publisher fills (see the
// README). The folder is read on every request, so a release published while the service runs
// is offered at once.
class ReleaseFolder {
 public:
  // Without a folder nothing is published. A folder that does not exist yet is created.
  explicit ReleaseFolder(std::optional<std::filesystem::path> folder);

  // `path` follows "/downloads/desktop", still percent-encoded. The manifest answers 204 when
  // none is published; other files are served by their exact name from the folder itself, never
  // from below or outside it.
  http::Response serve(const http::Request& request, std::string_view path) const;

 private:
  http::Response manifest(const http::Request& request) const;
  // The regular file of that name in the folder (a link only when it stays inside the folder).
  std::optional<std::filesystem::path> published_file(const std::string& name) const;

  std::optional<std::filesystem::path> folder_;
};

}  // namespace quorvel::domain
