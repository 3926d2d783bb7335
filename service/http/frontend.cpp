/*
 * Sends each request to the first mount, in the order mounts were added, whose prefix covers its
 * path. It answers CORS preflights for those paths itself and stamps CORS and no-store headers on
 * every mounted answer. Paths outside all mounts go to the static files when a web root was given,
 * otherwise to a JSON 404.
 */
#include "http/frontend.hpp"

#include <algorithm>

namespace quorvel::http {

namespace {

// The prefix must end at a segment boundary: "/api" covers "/api" and "/api/servers" but not
// "/apix".
bool under(std::string_view path, std::string_view prefix) {
  return path.starts_with(prefix) && (path.size() == prefix.size() || path[prefix.size()] == '/');
}

}  // namespace

Frontend::Frontend(std::vector<std::string> allowed_origins, std::optional<std::filesystem::path> web_root)
    : allowed_origins_(std::move(allowed_origins)) {
  if (web_root) static_files_.emplace(*web_root);
}

void Frontend::mount(std::string prefix, const Router& router) {
  mount(std::move(prefix), [&router](const Request& request, std::string_view path) { return router.dispatch(request, path); });
}

void Frontend::mount(std::string prefix, MountedHandler handler) {
  mounts_.push_back(Mount{std::move(prefix), std::move(handler)});
}

// Exact string match; an empty origin is never allowed, so requests without an Origin header get
// no CORS headers.
bool Frontend::origin_allowed(const std::string& origin) const {
  return !origin.empty() && std::find(allowed_origins_.begin(), allowed_origins_.end(), origin) != allowed_origins_.end();
}

Response Frontend::handle(const Request& request) const {
  for (const auto& mount : mounts_) {
    if (!under(request.path, mount.prefix)) continue;
    // Preflights are answered only for mounted paths; an OPTIONS request for a static path falls
    // through to the files.
    if (request.method == "OPTIONS") return preflight(request);
    // The handler sees what follows the prefix: "/api/servers" under "/api" becomes "/servers",
    // and "/api" itself becomes "".
    Response response = mount.handler(request, std::string_view(request.path).substr(mount.prefix.size()));
    const auto& origin = request.header("origin");
    if (origin_allowed(origin)) {
      response.set_header("Access-Control-Allow-Origin", origin);
      response.set_header("Access-Control-Allow-Credentials", "true");
    }
    // Set even when the origin was refused, because the answer still depends on it.
    response.set_header("Vary", "Origin");
    response.set_header("Cache-Control", "no-store");
    return response;
  }
  if (static_files_) return static_files_->serve(request);
  return error_response(ApiError(404, "request.not_found", "Nothing is served at this address."));
}

Response Frontend::preflight(const Request& request) const {
  const auto& origin = request.header("origin");
  if (!origin_allowed(origin)) {
    return error_response(ApiError(403, "request.origin_not_allowed", "Requests from this origin are not allowed."));
  }
  Response response;
  response.status = 204;
  response.set_header("Access-Control-Allow-Origin", origin);
  response.set_header("Access-Control-Allow-Credentials", "true");
  response.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
  const auto& wanted = request.header("access-control-request-headers");
  // The headers the browser asks for are echoed back, with a default pair when it names none.
  response.set_header("Access-Control-Allow-Headers", wanted.empty() ? "Authorization, Content-Type" : wanted);
  response.set_header("Access-Control-Max-Age", "600");
  response.set_header("Vary", "Origin");
  return response;
}

}  // namespace quorvel::http
