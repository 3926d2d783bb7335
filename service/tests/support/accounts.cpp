/*
 * Builds registration bodies from the service's live legal catalog and registers users through the
 * HTTP client, so tests keep passing when the required documents or their versions change.
 */
#include "support/accounts.hpp"

#include <gtest/gtest.h>

namespace quorvel::testing {

nlohmann::json registration(const HttpClient& http, const std::string& username, const std::string& password) {
  auto catalog = http.get("/api/legal/catalog").json();
  auto accepted = nlohmann::json::array();
  for (const auto& doc : catalog["documents"]) {
    // Only documents flagged as required are accepted, each by the slug and version the catalog
    // lists.
    if (doc["requiredForRegistration"].get<bool>()) accepted.push_back({{"slug", doc["slug"]}, {"version", doc["version"]}});
  }
  return {{"username", username},
          {"email", username + "@example.com"},
          {"password", password},
          {"acceptedLegalDocuments", accepted}};
}

nlohmann::json register_user(const HttpClient& http, const std::string& username, const std::string& password) {
  auto answer = http.post("/api/auth/register", registration(http, username, password));
  // EXPECT rather than ASSERT, so the answer is still returned and parsed after a failed
  // registration.
  EXPECT_EQ(answer.status, 200) << answer.body;
  return answer.json();
}

}  // namespace quorvel::testing
