#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quorvel::http {

// The transport's view of one request, free of any networking library so that routing and
// the domain can be compiled and tested without it.
struct Request {
  std::string method;   // upper case, e.g. "GET"
  std::string target;   // as received: path plus optional query
  std::string path;     // target without the query, still percent-encoded
  std::string query;    // after '?', without it
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  std::string remote_address;

  // First header with that lower-case name, or empty.
  const std::string& header(std::string_view lower_name) const;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // A HEAD answer keeps the length of the body it stands for.
  bool head_only = false;

  void set_header(std::string name, std::string value);
};

// Splits a request target into path and query.
void split_target(Request& request);

// Value of one query parameter, percent-decoded; empty when absent.
std::string query_parameter(std::string_view query, std::string_view name);

// Percent-decoding; false when an escape is malformed.
bool percent_decode(std::string_view in, std::string& out, bool plus_is_space = false);

}  // namespace quorvel::http
