// The server domain behind the realtime hub: who may join a server's or a channel's group, and
// the announcements members of a server group receive when its structure changes.
#include <variant>

#include "support/servers.hpp"

namespace quorvel::testing {
namespace {

using nlohmann::json;
constexpr char kSeparator = '\x1e';

// Just enough of the hub protocol: handshake, invocations with completions, incoming events.
class GroupClient {
 public:
  GroupClient(const HttpClient& http, const std::string& token) : socket_(open(http, token)) {
    socket_.send_text(R"({"protocol":"json","version":1})" + std::string(1, kSeparator));
    EXPECT_EQ(next_record(), json::object());
  }

  // True when the invocation completed without an error.
  bool invoke(const std::string& target, const std::string& argument) {
    auto id = std::to_string(++next_id_);
    socket_.send_text(json{{"type", 1}, {"invocationId", id}, {"target", target}, {"arguments", {argument}}}.dump() + kSeparator);
    while (auto record = next_record()) {
      if (record->value("type", 0) == 3 && record->value("invocationId", "") == id) return !record->contains("error");
      if (record->value("type", 0) == 1) events_.push_back(*record);
    }
    ADD_FAILURE() << "the hub closed the connection";
    return false;
  }

  // The next event the service pushed, as [target, argument].
  std::pair<std::string, json> next_event() {
    while (events_.empty()) {
      auto record = next_record();
      if (!record) return {"(closed)", nullptr};
      if (record->value("type", 0) == 1) events_.push_back(*record);
    }
    auto event = events_.front();
    events_.erase(events_.begin());
    return {event.value("target", ""), event["arguments"].at(0)};
  }

 private:
  static WebSocketClient open(const HttpClient& http, const std::string& token) {
    auto negotiated = http.request("POST", "/hubs/chat/negotiate?negotiateVersion=1", "", {{"Authorization", "Bearer " + token}});
    auto id = negotiated.json().value("connectionToken", "");
    auto socket = WebSocketClient::connect(http, "/hubs/chat?id=" + id + "&access_token=" + token);
    if (!std::holds_alternative<WebSocketClient>(socket)) throw std::runtime_error("the hub refused the upgrade");
    return std::move(std::get<WebSocketClient>(socket));
  }

  std::optional<json> next_record() {
    while (true) {
      if (auto end = buffer_.find(kSeparator); end != std::string::npos) {
        auto record = json::parse(buffer_.substr(0, end));
        buffer_.erase(0, end + 1);
        return record;
      }
      auto text = socket_.receive_text();
      if (!text) return std::nullopt;
      buffer_ += *text;
    }
  }

  WebSocketClient socket_;
  std::string buffer_;
  std::vector<json> events_;
  int next_id_ = 0;
};

class ServerGroups : public ServerDomainTest {
 protected:
  ServerGroups() : ServerDomainTest(false) {}
};

TEST_F(ServerGroups, MembersJoinServerGroupsAndChannelsTheyMaySee) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto cyd = user("cyd");
  auto id = server_with(ada, {bob});
  auto base = "/servers/" + id + "/channels";
  auto open = ok(ada, "POST", base, {{"name", "open"}})["id"].get<std::string>();
  auto staff = ok(ada, "POST", base, {{"name", "staff"}})["id"].get<std::string>();
  ok(ada, "PUT", base + "/" + staff + "/permissions", {{"overrides", {{{"targetType", "Everyone"}, {"denyPermissions", {"ViewChannel"}}}}}});

  GroupClient as_ada(*http_, ada.token);
  GroupClient as_bob(*http_, bob.token);
  GroupClient as_cyd(*http_, cyd.token);
  struct Case {
    const char* label;
    GroupClient* client;
    const char* method;
    std::string id;
    bool joins;
  };
  const Case cases[] = {
      {"member joins the server group", &as_bob, "JoinServer", id, true},
      {"outsider is refused the server group", &as_cyd, "JoinServer", id, false},
      {"unknown server", &as_bob, "JoinServer", "no-such-server", false},
      {"member joins a channel they see", &as_bob, "JoinChannel", open, true},
      {"member is refused a channel hidden from them", &as_bob, "JoinChannel", staff, false},
      {"the owner sees every channel", &as_ada, "JoinChannel", staff, true},
      {"outsider is refused any channel", &as_cyd, "JoinChannel", open, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.client->invoke(c.method, c.id), c.joins);
  }

  // Structure changes reach the members watching the server.
  ok(ada, "PATCH", "/servers/" + id, {{"name", "Renamed"}});
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{"ServerUpdated", {{"serverId", id}}}));
  ok(ada, "POST", base + "/categories", {{"name", "Talk"}});
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{"ChannelLayoutChanged", {{"serverId", id}}}));
  // Deleting reaches every member's own connection, in the group or not.
  ok(ada, "DELETE", "/servers/" + id);
  EXPECT_EQ(as_bob.next_event(), (std::pair<std::string, json>{"ServerRemoved", {{"serverId", id}}}));
}

}  // namespace
}  // namespace quorvel::testing
