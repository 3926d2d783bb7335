#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "support/http_client.hpp"

namespace quorvel::testing {

// Registration body accepting every required agreement at its current version.
nlohmann::json registration(const HttpClient& http, const std::string& username, const std::string& password = "correct horse");

// Registers and gives the AuthResult; fails the test when registration does not answer 200.
nlohmann::json register_user(const HttpClient& http, const std::string& username, const std::string& password = "correct horse");

}  // namespace quorvel::testing
