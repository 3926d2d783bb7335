#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace quorvel::http {

// A failure answered to the client as {code, message, metadata} with the given status. Thrown
// from anywhere below a route handler; the router turns it into the response.
class ApiError : public std::runtime_error {
 public:
  ApiError(int status, std::string code, std::string message, nlohmann::json metadata = nlohmann::json::object())
      : std::runtime_error(message), status_(status), code_(std::move(code)), metadata_(std::move(metadata)) {}

  int status() const { return status_; }
  const std::string& code() const { return code_; }
  const nlohmann::json& metadata() const { return metadata_; }

  nlohmann::json body() const { return {{"code", code_}, {"message", what()}, {"metadata", metadata_}}; }

 private:
  int status_;
  std::string code_;
  nlohmann::json metadata_;
};

}  // namespace quorvel::http
