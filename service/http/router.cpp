/*
 * Matches a request path segment by segment against registered patterns, decoding `{name}`
 * segments into parameters, and runs the first route whose method also matches. `run`
 * authenticates signed-in routes, parses and depth-checks the body, and builds a `RequestContext`.
 * It then turns the handler's Reply, or any exception it throws, into a JSON response. The
 * context's accessors treat a JSON null member as absent and throw a 400 on wrong types.
 */
#include "http/router.hpp"

#include <cstdio>

#include "http/json_input.hpp"
#include "http/request_log.hpp"

namespace quorvel::http {

namespace {

// "/a/b" gives ["a","b"], "/" gives [""], and "/a/" gives ["a",""]. A path without a leading slash
// gives no segments.
std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> segments;
  if (path.empty() || path.front() != '/') return segments;
  path.remove_prefix(1);
  while (true) {
    auto slash = path.find('/');
    segments.emplace_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

// "{}" does not count; a parameter needs a name of at least one character.
bool is_parameter(const std::string& segment) {
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

ApiError wrong_type(const char* member, const char* expected) {
  return ApiError(400, "request.field_invalid", std::string("The member '") + member + "' must be " + expected + ".",
                  {{"field", member}, {"expected", expected}});
}

}  // namespace

const std::string& RequestContext::param(const std::string& name) const {
  static const std::string empty;
  auto it = params_.find(name);
  return it == params_.end() ? empty : it->second;
}

const nlohmann::json* RequestContext::member(const char* name) const {
  if (!body_.is_object()) return nullptr;
  auto it = body_.find(name);
  if (it == body_.end() || it->is_null()) return nullptr;
  return &*it;
}

bool RequestContext::has(const char* name) const { return member(name) != nullptr; }

std::optional<std::string> RequestContext::optional_string(const char* name) const {
  const auto* value = member(name);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw wrong_type(name, "a string");
  return value->get<std::string>();
}

std::optional<bool> RequestContext::optional_bool(const char* name) const {
  const auto* value = member(name);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) throw wrong_type(name, "a boolean");
  return value->get<bool>();
}

// An absent or null member yields a shared static empty array.
const nlohmann::json& RequestContext::optional_array(const char* name) const {
  static const nlohmann::json empty = nlohmann::json::array();
  const auto* value = member(name);
  if (!value) return empty;
  if (!value->is_array()) throw wrong_type(name, "an array");
  return *value;
}

void Router::add(std::string method, std::string pattern, Handler handler, Access access) {
  routes_.push_back(Route{std::move(method), split_path(pattern), std::move(handler), access});
}

Response Router::dispatch(const Request& request, std::string_view path) const {
  auto segments = split_path(path);
  std::vector<std::string> allowed;
  for (const auto& route : routes_) {
    // Segment counts must be equal, so a trailing slash makes a different path.
    if (route.segments.size() != segments.size()) continue;
    std::map<std::string, std::string> params;
    bool match = true;
    for (std::size_t i = 0; i < segments.size() && match; ++i) {
      const auto& expected = route.segments[i];
      if (is_parameter(expected)) {
        std::string value;
        // An empty segment or a malformed escape fails the match. Decoding keeps '+' as is, and
        // "%2F" becomes a '/' inside the value.
        match = !segments[i].empty() && percent_decode(segments[i], value);
        if (match) params.emplace(expected.substr(1, expected.size() - 2), std::move(value));
      } else {
        match = expected == segments[i];
      }
    }
    if (!match) continue;
    // The path fits but the method does not: the method is remembered for a 405, and the search
    // goes on in case another route on the same path has it.
    if (route.method != request.method) {
      allowed.push_back(route.method);
      continue;
    }
    return run(route, request, std::move(params));
  }
  // Example: with only POST registered for a path, a GET answers 405 with "Allow: POST".
  if (!allowed.empty()) {
    std::string allow;
    for (const auto& method : allowed) allow += (allow.empty() ? "" : ", ") + method;
    auto response = error_response(ApiError(405, "request.method_not_allowed", "This method is not supported here.",
                                            {{"method", request.method}}));
    response.set_header("Allow", allow);
    return response;
  }
  return error_response(ApiError(404, "request.route_not_found", "No such endpoint."));
}

Response Router::run(const Route& route, const Request& request, std::map<std::string, std::string> params) const {
  try {
    std::string user_id;
    // Public routes leave the user id empty; signed-in routes get it from `authenticate_` before
    // the body is read.
    if (route.access == Access::signed_in) user_id = authenticate_(request);
    nlohmann::json body = nlohmann::json::object();
    // A body of only whitespace is treated as an empty object.
    if (request.body.find_first_not_of(" \t\r\n") != std::string::npos) {
      auto parsed = parse_client_json(request.body);
      if (auto* error = std::get_if<JsonInputError>(&parsed)) {
        if (*error == JsonInputError::too_deep) {
          throw ApiError(400, "request.json_too_deep", "The request body nests deeper than the service accepts.",
                         {{"maxDepth", kMaxJsonDepth}});
        }
        throw ApiError(400, "request.malformed_json", "The request body is not valid JSON.");
      }
      body = std::move(std::get<nlohmann::json>(parsed));
      // Arrays and scalars are refused even when they are valid JSON.
      if (!body.is_object()) throw ApiError(400, "request.body_invalid", "The request body must be a JSON object.");
    }
    RequestContext context(request, std::move(user_id), std::move(body), std::move(params));
    Reply reply = route.handler(context);
    // A 204 is sent with no body and no Content-Type.
    if (reply.status == 204) {
      Response response;
      response.status = 204;
      return response;
    }
    return json_response(reply.status, reply.body);
  } catch (const ApiError& error) {
    return error_response(error);
  } catch (const std::exception& error) {
    // The client sees only a generic 500; the method, path and exception text go only to the log.
    log_error(std::string("unhandled failure in ") + request.method + " " + request.path + ": " + error.what());
    return error_response(ApiError(500, "server.internal_error", "The service could not complete the request."));
  }
}

Response json_response(int status, const nlohmann::json& body) {
  Response response;
  response.status = status;
  response.set_header("Content-Type", "application/json; charset=utf-8");
  // Text from clients may carry invalid UTF-8; never let it abort the answer.
  response.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return response;
}

Response error_response(const ApiError& error) { return json_response(error.status(), error.body()); }

}  // namespace quorvel::http
