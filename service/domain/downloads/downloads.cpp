/*
 * Serves the desktop release channel from one release folder: the constructor makes the folder and
 * stores its canonical path, and `serve` turns a request path into a single file name, then
 * answers either the release manifest or one published package. Each request reads the file from
 * disk again; nothing is cached between requests. `published_file` is the one place that maps a
 * name to a file, and both package and manifest reads go through it. The manifest must parse as a
 * JSON object before it is handed out; any other content gives 503 rather than a broken release.
 */
#include "domain/downloads/downloads.hpp"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "http/router.hpp"

namespace quorvel::domain {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kManifest = "latest.json";

http::Response not_found() {
  return http::error_response(http::ApiError(404, "request.not_found", "Nothing is served at this address."));
}

// One file name, as published: no folders, nothing hidden behind escapes.
std::optional<std::string> file_name_of(std::string_view path) {
  if (!path.starts_with('/')) return std::nullopt;
  path.remove_prefix(1);
  std::string name;
  if (!http::percent_decode(path, name)) return std::nullopt;
  // The check runs after decoding, so an encoded slash, backslash or NUL is caught as well as a
  // literal one.
  if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
    return std::nullopt;
  }
  return name;
}

std::optional<std::string> read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  // Streams the whole file into memory; `bad()` catches a read error part way through, which the
  // open check above cannot see.
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(content).str();
}

http::Response file_response(const http::Request& request, std::string body, const char* content_type) {
  http::Response response;
  response.body = std::move(body);
  // HEAD gets the same headers as GET; the body is kept but flagged as head-only.
  response.head_only = request.method == "HEAD";
  response.set_header("Content-Type", content_type);
  response.set_header("X-Content-Type-Options", "nosniff");
  return response;
}

}  // namespace

ReleaseFolder::ReleaseFolder(std::optional<fs::path> folder) : folder_(std::move(folder)) {
  if (!folder_) return;
  std::error_code ec;
  fs::create_directories(*folder_, ec);
  if (ec || !fs::is_directory(*folder_)) {
    throw std::runtime_error("cannot use the release folder " + folder_->string() + (ec ? ": " + ec.message() : ""));
  }
  // Stored canonical because `published_file` compares a canonical file's parent with `folder_`
  // exactly; a relative or linked folder path would never match.
  folder_ = fs::canonical(*folder_);
}

http::Response ReleaseFolder::serve(const http::Request& request, std::string_view path) const {
  if (request.method != "GET" && request.method != "HEAD") {
    auto response =
        http::error_response(http::ApiError(405, "request.method_not_allowed", "This method is not supported here."));
    response.set_header("Allow", "GET, HEAD");
    return response;
  }
  const auto name = file_name_of(path);
  if (!name) return not_found();
  // The manifest is checked before the folder, so with no folder configured it answers 204 while
  // every other name answers 404.
  if (*name == kManifest) return manifest(request);
  if (!folder_) return not_found();

  const auto file = published_file(*name);
  if (!file) return not_found();
  auto content = read_file(*file);
  if (!content) return not_found();
  return file_response(request, std::move(*content), "application/octet-stream");
}

std::optional<fs::path> ReleaseFolder::published_file(const std::string& name) const {
  // A link inside the folder may stand for a file, as long as that file is in the folder too.
  std::error_code ec;
  const fs::path file = fs::canonical(*folder_ / name, ec);
  // The parent must equal the folder itself, so names reaching into subfolders, and links that
  // resolve outside the folder, are refused; `is_regular_file` also refuses directories.
  if (ec || file.parent_path() != *folder_ || !fs::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

http::Response ReleaseFolder::manifest(const http::Request& request) const {
  const auto no_release = [] {
    http::Response response;
    response.status = 204;
    return response;
  };
  if (!folder_) return no_release();
  std::error_code ec;
  const fs::path file = *folder_ / kManifest;
  // `symlink_status` counts a dangling link as present, so such a manifest goes on, fails in
  // `published_file` and answers 503 instead of 204.
  if (!fs::exists(fs::symlink_status(file, ec))) return no_release();

  const auto published = published_file(std::string(kManifest));
  const auto content = published ? read_file(*published) : std::nullopt;
  bool valid = false;
  if (content) {
    // Parsing without exceptions gives a discarded value on bad JSON, which is not an object; a
    // valid array or string fails the same test.
    const auto parsed = nlohmann::json::parse(*content, nullptr, false);
    valid = parsed.is_object();
  }
  if (!valid) {
    // The publisher's mistake, not the client's: said plainly rather than passed on as a release.
    std::fprintf(stderr, "release folder: %s is not a JSON object; no release is offered\n", file.c_str());
    return http::error_response(
        http::ApiError(503, "release.manifest_invalid", "The published release manifest cannot be read."));
  }
  return file_response(request, *content, "application/json");
}

}  // namespace quorvel::domain
