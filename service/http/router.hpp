#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/api_error.hpp"
#include "http/message.hpp"

namespace quorvel::http {

enum class Access { anyone, signed_in };

// What a handler hands back: a JSON body with a status (200 unless said otherwise), or no body.
struct Reply {
  Reply(nlohmann::json json_body, int status_code = 200) : status(status_code), body(std::move(json_body)) {}
  static Reply no_content() { return Reply(nullptr, 204); }

  int status;
  nlohmann::json body;
};

// Everything a handler sees of one request. Field readers throw an ApiError (400) when a member
// has the wrong JSON type, so handlers only deal with well-typed values.
class RequestContext {
 public:
  RequestContext(const Request& request, std::string user_id, nlohmann::json body, std::map<std::string, std::string> params)
      : request_(request), user_id_(std::move(user_id)), body_(std::move(body)), params_(std::move(params)) {}

  const Request& request() const { return request_; }
  // The authenticated user; empty on routes open to anyone.
  const std::string& user_id() const { return user_id_; }
  const nlohmann::json& body() const { return body_; }
  // A `{name}` segment of the route pattern, percent-decoded.
  const std::string& param(const std::string& name) const;
  std::string query(std::string_view name) const { return query_parameter(request_.query, name); }

  bool has(const char* member) const;
  // Absent or null gives nullopt; any other non-string value is a 400.
  std::optional<std::string> optional_string(const char* member) const;
  std::optional<bool> optional_bool(const char* member) const;
  // The member when it is an array; absent or null gives an empty array.
  const nlohmann::json& optional_array(const char* member) const;

 private:
  const nlohmann::json* member(const char* name) const;

  const Request& request_;
  std::string user_id_;
  nlohmann::json body_;
  std::map<std::string, std::string> params_;
};

using Handler = std::function<Reply(RequestContext&)>;

// Checks the bearer credentials of a request and gives the user id, or throws an ApiError
// (401 when missing or invalid, 403 when the account may not use the service).
using Authenticator = std::function<std::string(const Request&)>;

// The route table of the REST API. Patterns are relative to the API base ("/auth/login",
// "/servers/{serverId}/channels"); a `{name}` segment matches one non-empty path segment.
class Router {
 public:
  explicit Router(Authenticator authenticate) : authenticate_(std::move(authenticate)) {}

  void add(std::string method, std::string pattern, Handler handler, Access access = Access::signed_in);

  // `path` is relative to the API base and still percent-encoded. Every failure becomes the
  // error body; nothing escapes as an exception.
  Response dispatch(const Request& request, std::string_view path) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Handler handler;
    Access access;
  };

  Response run(const Route& route, const Request& request, std::map<std::string, std::string> params) const;

  Authenticator authenticate_;
  std::vector<Route> routes_;
};

Response json_response(int status, const nlohmann::json& body);
Response error_response(const ApiError& error);

}  // namespace quorvel::http
