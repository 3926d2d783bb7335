#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "http/message.hpp"
#include "http/router.hpp"
#include "http/static_files.hpp"

namespace quorvel::http {

// Decides what answers a plain HTTP request: a mounted route table (the REST API under "/api",
// later the hub's negotiate under "/hubs"), the built interface, or a JSON 404. Cross-origin
// rules are applied here once for every mounted table.
class Frontend {
 public:
  Frontend(std::vector<std::string> allowed_origins, std::optional<std::filesystem::path> web_root);

  // Answers a request below a mount; `path` is what follows the prefix, still percent-encoded.
  using MountedHandler = std::function<Response(const Request& request, std::string_view path)>;

  // `router` must outlive the frontend.
  void mount(std::string prefix, const Router& router);
  // For answers that are not JSON, such as files.
  void mount(std::string prefix, MountedHandler handler);

  Response handle(const Request& request) const;
  bool origin_allowed(const std::string& origin) const;

 private:
  struct Mount {
    std::string prefix;
    MountedHandler handler;
  };

  Response preflight(const Request& request) const;

  std::vector<std::string> allowed_origins_;
  std::optional<StaticFiles> static_files_;
  std::vector<Mount> mounts_;
};

}  // namespace quorvel::http
