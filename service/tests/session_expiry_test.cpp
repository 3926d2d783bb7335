// Expiry rules checked against the service running in-process with a clock the test moves, so
// nothing waits for real time to pass.
#include <gtest/gtest.h>

#include <atomic>

#include "service.hpp"
#include "support/accounts.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class SessionExpiry : public ::testing::Test {
 protected:
  SessionExpiry() {
    ServiceSettings settings;
    settings.port = 0;
    settings.data_dir = data.path();
    settings.threads = 2;
    settings.lifetimes.access_token = 900s;
    settings.lifetimes.refresh_token = 3600s;
    service = std::make_unique<Service>(settings, [this] { return std::chrono::system_clock::now() + offset.load(); });
    service->start();
    http = std::make_unique<HttpClient>(service->origin());
  }

  void advance(std::chrono::seconds by) { offset = offset.load() + by; }

  TempDir data;
  std::atomic<std::chrono::seconds> offset{0s};
  std::unique_ptr<Service> service;
  std::unique_ptr<HttpClient> http;
};

TEST_F(SessionExpiry, AccessTokenStopsWorkingAfterItsLifetime) {
  auto session = register_user(*http, "ada");
  auto access = session["accessToken"].get<std::string>();
  // Token times are whole seconds and real time also passes while the test runs: a second's
  // margin on each side of the lifetime keeps the check off the boundary.
  advance(898s);
  EXPECT_EQ(http->get("/api/users/me", access).status, 200);
  advance(3s);
  auto answer = http->get("/api/users/me", access);
  EXPECT_EQ(answer.status, 401);
  EXPECT_EQ(answer.json()["code"], "auth.authentication_required");
  // The refresh token outlives it and brings a working access token.
  auto renewed = http->post("/api/auth/refresh", {{"token", session["refreshToken"]}});
  ASSERT_EQ(renewed.status, 200) << renewed.body;
  EXPECT_EQ(http->get("/api/users/me", renewed.json()["accessToken"].get<std::string>()).status, 200);
}

TEST_F(SessionExpiry, RefreshTokenExpires) {
  auto session = register_user(*http, "ada");
  advance(3601s);
  auto answer = http->post("/api/auth/refresh", {{"token", session["refreshToken"]}});
  EXPECT_EQ(answer.status, 401);
  EXPECT_EQ(answer.json()["code"], "auth.refresh_token_invalid");
}

TEST_F(SessionExpiry, HandoffCodeIsAcceptedOnlyWithinTwoMinutes) {
  auto access = register_user(*http, "ada")["accessToken"].get<std::string>();
  auto early = http->post("/api/auth/handoff/create", json::object(), access).json()["code"];
  auto late = http->post("/api/auth/handoff/create", json::object(), access).json()["code"];
  advance(119s);
  EXPECT_EQ(http->post("/api/auth/handoff/exchange", {{"code", early}}).status, 200);
  advance(2s);
  auto answer = http->post("/api/auth/handoff/exchange", {{"code", late}});
  EXPECT_EQ(answer.status, 400);
  EXPECT_EQ(answer.json()["code"], "auth.handoff_code_invalid");
}

}  // namespace
}  // namespace quorvel::testing
