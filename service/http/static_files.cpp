/*
 * Serves files from one canonical root folder for GET and HEAD requests. The request path is
 * percent-decoded, stripped of its leading root, rejected if any part is "..", resolved with
 * weakly_canonical and checked to still lie under the root before anything is opened. A directory
 * maps to its index.html, and a path without an extension that names no file falls back to the
 * root index.html. Each response gets a content type from the file extension and a cache policy
 * under which index pages are always revalidated.
 */
#include "http/static_files.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "http/router.hpp"

namespace quorvel::http {

namespace fs = std::filesystem;

namespace {

Response not_found() { return error_response(ApiError(404, "request.not_found", "Nothing is served at this address.")); }

// Compares path components, not text: candidate must begin with every component of root. For root
// /srv/ui, /srv/ui/a passes, but /srv/ui2/a fails because "ui" differs from "ui2".
bool inside(const fs::path& root, const fs::path& candidate) {
  auto r = root.begin();
  auto c = candidate.begin();
  for (; r != root.end(); ++r, ++c) {
    if (c == candidate.end() || *r != *c) return false;
  }
  return true;
}

}  // namespace

// canonical resolves symlinks once and throws if the folder does not exist, so inside() always
// compares against a fully resolved root.
StaticFiles::StaticFiles(fs::path root) : root_(fs::canonical(root)) {}

std::string_view content_type_for(const fs::path& file) {
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},   {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},            {".map", "application/json"},
      {".svg", "image/svg+xml"},                {".png", "image/png"},
      {".jpg", "image/jpeg"},                   {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},                    {".webp", "image/webp"},
      {".ico", "image/x-icon"},                 {".wasm", "application/wasm"},
      {".woff", "font/woff"},                   {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},    {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},                    {".wav", "audio/wav"},
  };
  auto extension = file.extension().string();
  for (auto& [ext, type] : kTypes) {
    // The extension is compared exactly, dot included, so "logo.PNG" falls through to
    // application/octet-stream.
    if (ext == extension) return type;
  }
  return "application/octet-stream";
}

Response StaticFiles::serve(const Request& request) const {
  if (request.method != "GET" && request.method != "HEAD") {
    auto response = error_response(ApiError(405, "request.method_not_allowed", "This method is not supported here."));
    response.set_header("Allow", "GET, HEAD");
    return response;
  }
  std::string decoded;
  // A path that does not decode, or one that decodes to a NUL byte, is answered as missing rather
  // than as a bad request.
  if (!percent_decode(request.path, decoded) || decoded.find('\0') != std::string::npos) return not_found();

  // relative_path drops the leading slash; appending an absolute path with / would replace root_
  // entirely, so "/a" must become "a" first.
  fs::path relative = fs::path(decoded).relative_path();
  for (const auto& part : relative) {
    if (part == "..") return not_found();
  }
  std::error_code ec;
  // ec is set when resolution fails, and that is also treated as missing. The resolved path, with
  // any symlinks followed, must still lie under root_.
  fs::path candidate = fs::weakly_canonical(root_ / relative, ec);
  if (ec || !inside(root_, candidate)) return not_found();

  if (fs::is_directory(candidate, ec)) candidate /= "index.html";
  if (fs::is_regular_file(candidate, ec)) {
    return file_response(request, candidate, candidate.filename() == "index.html");
  }
  // A missing "/settings/profile" gets the root index.html, while a missing "/assets/app.js" gets
  // 404 instead of a page served as script.
  if (relative.filename().has_extension()) return not_found();
  return file_response(request, root_ / "index.html", true);
}

Response StaticFiles::file_response(const Request& request, const fs::path& file, bool revalidate) const {
  // Opening can still fail after the checks above, and that is answered as missing too.
  std::ifstream in(file, std::ios::binary);
  if (!in) return not_found();
  std::ostringstream content;
  content << in.rdbuf();
  Response response;
  response.body = std::move(content).str();
  response.head_only = request.method == "HEAD";
  response.set_header("Content-Type", std::string(content_type_for(file)));
  // The page must pick up a new build at once; hashed asset names make the rest safe to keep.
  response.set_header("Cache-Control", revalidate ? "no-cache" : "public, max-age=3600");
  response.set_header("X-Content-Type-Options", "nosniff");
  return response;
}

}  // namespace quorvel::http
