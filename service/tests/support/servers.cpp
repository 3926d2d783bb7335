/*
 * Fixture base for server-domain tests. The constructor starts a Service in-process on a random
 * port, with its data in a temporary folder and a clock shifted by offset_, and then opens an
 * HttpClient to it. Helpers register users, make authenticated JSON calls under /api, and build
 * servers, roles and role grants through the public API. When recording is on, server-domain
 * events from service threads are collected under events_mutex_ and handed out by take_events.
 */
#include "support/servers.hpp"

#include "support/accounts.hpp"

namespace quorvel::testing {

ServerDomainTest::ServerDomainTest(bool record_events, hub::HubOptions hub,
                                   const std::function<void(ServiceSettings&)>& adjust) {
  ServiceSettings settings;
  settings.hub = hub;
  settings.port = 0;
  settings.data_dir = data_.path();
  settings.threads = 2;
  // Runs after the defaults, so a test can override any of them, the hub options included.
  if (adjust) adjust(settings);
  // The service reads the time through this lambda, so advance() shifts every timestamp it
  // computes.
  service_ = std::make_unique<Service>(settings, [this] { return std::chrono::system_clock::now() + offset_.load(); });
  if (record_events) {
    service_->server_events().connect(
        [this](const std::string& group, const std::string& event, const nlohmann::json& payload) {
          std::lock_guard lock(events_mutex_);
          events_.push_back({group, event, payload});
        },
        [this](const std::string& user_id, const std::string& event, const nlohmann::json& payload) {
          std::lock_guard lock(events_mutex_);
          // Per-user events get a user: prefix so they can share one list with group events.
          events_.push_back({"user:" + user_id, event, payload});
        });
  }
  service_->start();
  http_ = std::make_unique<HttpClient>(service_->origin());
}

TestUser ServerDomainTest::user(const std::string& name) {
  auto session = register_user(*http_, name);
  return {session["user"]["id"].get<std::string>(), session["accessToken"].get<std::string>(), name};
}

HttpResult ServerDomainTest::call(const TestUser& who, const std::string& method, const std::string& path,
                                  const nlohmann::json& body) const {
  std::vector<std::pair<std::string, std::string>> headers{{"Authorization", "Bearer " + who.token}};
  // Content-Type is sent only with a body; a null body goes out as an empty string.
  if (!body.is_null()) headers.emplace_back("Content-Type", "application/json");
  return http_->request(method, "/api" + path, body.is_null() ? std::string() : body.dump(), headers);
}

nlohmann::json ServerDomainTest::ok(const TestUser& who, const std::string& method, const std::string& path,
                                    const nlohmann::json& body) const {
  auto answer = call(who, method, path, body);
  EXPECT_GE(answer.status, 200) << method << " " << path << ": " << answer.body;
  EXPECT_LT(answer.status, 300) << method << " " << path << ": " << answer.body;
  // Even after a failed check this returns the parsed body, or null for a 204 or an empty answer.
  return answer.status == 204 || answer.body.empty() ? nlohmann::json() : answer.json();
}

void ServerDomainTest::expect_error(const HttpResult& answer, int status, const std::string& code) {
  EXPECT_EQ(answer.status, status) << answer.body;
  // An error without a body is checked for its status only.
  if (answer.body.empty()) return;
  auto body = answer.json();
  EXPECT_EQ(body.value("code", ""), code) << answer.body;
  EXPECT_TRUE(body["message"].is_string());
}

std::string ServerDomainTest::server_with(const TestUser& owner, const std::vector<TestUser>& members, const std::string& name) {
  auto server = ok(owner, "POST", "/servers", {{"name", name}});
  auto id = server["id"].get<std::string>();
  if (!members.empty()) {
    // One invite code serves every member.
    auto code = ok(owner, "POST", "/servers/" + id + "/invites", nlohmann::json::object())["code"].get<std::string>();
    for (const auto& member : members) ok(member, "POST", "/invites/" + code + "/join");
  }
  return id;
}

std::string ServerDomainTest::create_role(const TestUser& who, const std::string& server_id, const std::string& name,
                                          const std::vector<std::string>& permissions) {
  return ok(who, "POST", "/servers/" + server_id + "/roles", {{"name", name}, {"permissions", permissions}})["id"];
}

void ServerDomainTest::give_roles(const TestUser& who, const std::string& server_id, const TestUser& target,
                                  const std::vector<std::string>& role_ids) {
  ok(who, "PUT", "/servers/" + server_id + "/members/" + target.id + "/roles", {{"roleIds", role_ids}});
}

nlohmann::json ServerDomainTest::find_by_name(const nlohmann::json& list, const std::string& name) const {
  for (const auto& entry : list) {
    if (entry.value("name", "") == name) return entry;
  }
  return nullptr;
}

std::vector<RecordedEvent> ServerDomainTest::take_events() {
  std::lock_guard lock(events_mutex_);
  // Swaps in an empty list under the lock, so each event is handed out once.
  return std::exchange(events_, {});
}

}  // namespace quorvel::testing
