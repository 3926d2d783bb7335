#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "service.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::testing {

struct TestUser {
  std::string id;
  std::string token;
  std::string name;
};

struct RecordedEvent {
  std::string target;  // "server:<id>" for a group, "user:<id>" for one user
  std::string event;
  nlohmann::json payload;
};

// The service in-process on 127.0.0.1:0 with a clock the test can move. Unless told otherwise
// the server domain's announcements are recorded instead of sent to the realtime hub.
class ServerDomainTest : public ::testing::Test {
 protected:
  explicit ServerDomainTest(bool record_events = true, hub::HubOptions hub = {},
                            const std::function<void(ServiceSettings&)>& adjust = {});

  TestUser user(const std::string& name);
  HttpResult call(const TestUser& who, const std::string& method, const std::string& path,
                  const nlohmann::json& body = nullptr) const;
  // The call must answer 2xx; gives the body (null for 204).
  nlohmann::json ok(const TestUser& who, const std::string& method, const std::string& path,
                    const nlohmann::json& body = nullptr) const;
  static void expect_error(const HttpResult& answer, int status, const std::string& code);

  // A server owned by `owner` that every one of `members` joined through an invite.
  std::string server_with(const TestUser& owner, const std::vector<TestUser>& members, const std::string& name = "Deck");
  std::string create_role(const TestUser& who, const std::string& server_id, const std::string& name,
                          const std::vector<std::string>& permissions);
  void give_roles(const TestUser& who, const std::string& server_id, const TestUser& target,
                  const std::vector<std::string>& role_ids);
  nlohmann::json find_by_name(const nlohmann::json& list, const std::string& name) const;

  void advance(std::chrono::seconds by) { offset_ = offset_.load() + by; }
  std::vector<RecordedEvent> take_events();

  TempDir data_;
  std::atomic<std::chrono::seconds> offset_{std::chrono::seconds(0)};
  std::unique_ptr<Service> service_;
  std::unique_ptr<HttpClient> http_;
  std::mutex events_mutex_;
  std::vector<RecordedEvent> events_;
};

}  // namespace quorvel::testing
