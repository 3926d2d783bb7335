#pragma once

#include <filesystem>

#include "http/message.hpp"

namespace quorvel::http {

// Serves the built interface from a folder. A path without a file extension that names no file
// gets index.html, so the interface's own routes survive a reload; nothing outside the folder is
// ever read, whatever the request path says.
class StaticFiles {
 public:
  explicit StaticFiles(std::filesystem::path root);
  Response serve(const Request& request) const;

 private:
  Response file_response(const Request& request, const std::filesystem::path& file, bool revalidate) const;

  std::filesystem::path root_;
};

std::string_view content_type_for(const std::filesystem::path& file);

}  // namespace quorvel::http
