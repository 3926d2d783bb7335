// The realtime hub against the service running in-process: negotiation, the JSON hub protocol
// over a real WebSocket, groups, typing, presence and profile events, restriction and the
// keep-alive. The group access hooks are filled by each test, as the features that own
// servers, channels and friends will fill them.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>

#include "contract/hub_names.hpp"
#include "domain/accounts/access_tokens.hpp"
#include "service.hpp"
#include "support/accounts.hpp"
#include "support/http_client.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::testing {
namespace {

using nlohmann::json;
// Ends every record in both directions. A record is the text before it, so received text is split
// on it and each sent frame ends with it.
constexpr char kSeparator = '\x1e';

// A hub client speaking the protocol by hand, so tests can also send what no library would.
class HubClient {
 public:
  // Negotiates over HTTP with the bearer token, then upgrades with the returned connectionToken as
  // id and the token in the query, then does the JSON protocol handshake, whose answer must be an
  // empty object. A refused upgrade records a failure and throws, so the calling test stops
  // instead of using a socket that does not exist.
  static HubClient connect(const HttpClient& http, const std::string& token) {
    auto negotiated = http.request("POST", "/hubs/chat/negotiate?negotiateVersion=1", "",
                                   {{"Authorization", "Bearer " + token}});
    EXPECT_EQ(negotiated.status, 200) << negotiated.body;
    // An absent connectionToken gives an empty id, so the upgrade below is refused rather than
    // this line throwing.
    auto id = negotiated.json().value("connectionToken", "");
    auto socket = WebSocketClient::connect(http, "/hubs/chat?id=" + id + "&access_token=" + token);
    if (!std::holds_alternative<WebSocketClient>(socket)) {
      ADD_FAILURE() << "upgrade refused: " << std::get<HttpResult>(socket).status;
      throw std::runtime_error("no socket");
    }
    HubClient client(std::move(std::get<WebSocketClient>(socket)));
    client.send_raw(R"({"protocol":"json","version":1})" + std::string(1, kSeparator));
    auto handshake = client.next_record();
    EXPECT_EQ(handshake, json::object());
    return client;
  }

  void send_raw(const std::string& text) { socket_.send_text(text); }
  // Appends the separator, so each call sends exactly one complete record.
  void send(const json& message) { send_raw(message.dump() + kSeparator); }

  // The completion of an invocation; events that arrive first are kept for next_event().
  json invoke(const std::string& target, json arguments = json::array()) {
    // Ids count up from 1 per client, so a completion can be matched to the invocation that caused
    // it.
    auto id = std::to_string(++next_id_);
    send({{"type", 1}, {"invocationId", id}, {"target", target}, {"arguments", arguments}});
    // Reads until the completion (type 3) with this id arrives. Pings (type 6) are dropped, and
    // anything else, including close records, is queued for next_event. A closed socket ends the
    // wait with a null json.
    while (true) {
      auto record = next_record();
      if (!record) return nullptr;
      if (record->value("type", 0) == 3 && record->value("invocationId", "") == id) return *record;
      if (record->value("type", 0) != 6) events_.push_back(*record);
    }
  }

  // The next event (an invocation from the service) or close record, skipping pings.
  std::optional<json> next_event() {
    // Records that invoke queued come first, in arrival order, before anything new is read from
    // the socket.
    if (!events_.empty()) {
      auto event = events_.front();
      events_.pop_front();
      return event;
    }
    // Close records (type 7) are returned like events; only pings are skipped.
    while (auto record = next_record()) {
      if (record->value("type", 0) != 6) return record;
    }
    return std::nullopt;
  }

  // Proves that nothing was queued for this client before now: a Ping's completion is the
  // next thing it receives.
  void expect_no_event() {
    // Relies on the service answering in order. Anything queued for this client before the Ping
    // arrives ahead of its completion, so invoke puts it into events_.
    auto completion = invoke("Ping");
    EXPECT_TRUE(events_.empty()) << json(std::vector<json>(events_.begin(), events_.end())).dump();
    // Cleared so a failure here does not spill into later expectations on the same client.
    events_.clear();
    EXPECT_FALSE(completion.contains("error")) << completion.dump();
  }

  // One record; nullopt once the service closed the socket.
  std::optional<json> next_record() {
    // A record may be split across WebSocket messages or share one with others, so text is
    // buffered and cut only at a separator. For example, a buffer holding record A, a separator
    // and half of B yields A and keeps the half.
    while (true) {
      if (auto end = buffer_.find(kSeparator); end != std::string::npos) {
        auto record = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        // Malformed text from the service throws out of the test instead of being returned.
        return json::parse(record);
      }
      auto text = socket_.receive_text();
      // Once the socket is closed, unterminated text left in buffer_ is never returned.
      if (!text) return std::nullopt;
      buffer_ += *text;
    }
  }

 private:
  // Private, so a client exists only after connect has completed the handshake.
  explicit HubClient(WebSocketClient socket) : socket_(std::move(socket)) {}

  WebSocketClient socket_;
  // Received text not yet ended by a separator.
  std::string buffer_;
  // Events and close records read while invoke waited for a completion.
  std::deque<json> events_;
  int next_id_ = 0;
};

class HubTest : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }

  // Replaces any running service with a new one on a port the system picks, over the same data
  // directory, so a test can restart with other hub options. http is rebuilt because the origin
  // changes with the port.
  void start(hub::HubOptions options) {
    // The old service is destroyed before the new one opens the same data directory.
    service.reset();
    ServiceSettings settings;
    settings.port = 0;
    settings.data_dir = data.path();
    settings.hub = options;
    // The service's clock is real time plus offset, so a test moves time forward by storing to
    // offset.
    service = std::make_unique<Service>(settings, [this] { return std::chrono::system_clock::now() + offset.load(); });
    service->start();
    http = std::make_unique<HttpClient>(service->origin());
  }

  struct User {
    std::string id;
    std::string token;
  };
  // Signs up through the HTTP API and keeps only the id and access token the answer carries.
  User user(const std::string& name) {
    auto result = register_user(*http, name);
    return {result["user"]["id"], result["accessToken"]};
  }

  TempDir data;
  // Atomic because the service's threads read it through the clock while the test thread writes
  // it.
  std::atomic<std::chrono::seconds> offset{std::chrono::seconds(0)};
  std::unique_ptr<Service> service;
  std::unique_ptr<HttpClient> http;
};

TEST_F(HubTest, NegotiationAndUpgradeNeedAValidToken) {
  auto ada = user("ada");
  // Returns only the status. An empty authorization sends no header at all.
  auto negotiate = [&](const std::string& authorization) {
    std::vector<std::pair<std::string, std::string>> headers;
    if (!authorization.empty()) headers.emplace_back("Authorization", authorization);
    return http->request("POST", "/hubs/chat/negotiate?negotiateVersion=1", "", headers).status;
  };
  EXPECT_EQ(negotiate(""), 401);
  EXPECT_EQ(negotiate("Bearer not-a-token"), 401);
  auto forged = ada.token;
  // Swaps one character near the end (to B if it was A, else A), so the token differs in exactly
  // one place and must still be refused.
  forged[forged.size() - 3] = forged[forged.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_EQ(negotiate("Bearer " + forged), 401);

  auto answer = http->request("POST", "/hubs/chat/negotiate?negotiateVersion=1", "", {{"Authorization", "Bearer " + ada.token}});
  ASSERT_EQ(answer.status, 200);
  auto body = answer.json();
  EXPECT_EQ(body["negotiateVersion"], 1);
  EXPECT_EQ(body["availableTransports"][0]["transport"], "WebSockets");
  auto connection_token = body["connectionToken"].get<std::string>();
  // The token used to join must differ from the connection id.
  EXPECT_NE(connection_token, body["connectionId"].get<std::string>());

  // The negotiated id belongs to its user and is spent by the first socket.
  auto bob = user("bob");
  // Another user's valid token with ada's negotiated id gets 404, as if the id did not exist.
  auto stolen = WebSocketClient::connect(*http, "/hubs/chat?id=" + connection_token + "&access_token=" + bob.token);
  ASSERT_TRUE(std::holds_alternative<HttpResult>(stolen));
  EXPECT_EQ(std::get<HttpResult>(stolen).status, 404);
  auto unauthenticated = WebSocketClient::connect(*http, "/hubs/chat?id=" + connection_token);
  ASSERT_TRUE(std::holds_alternative<HttpResult>(unauthenticated));
  EXPECT_EQ(std::get<HttpResult>(unauthenticated).status, 401);

  // Moving the service clock an hour ahead is expected to expire ada's token, both for negotiation
  // and for an upgrade made without an id.
  offset = std::chrono::hours(1);
  EXPECT_EQ(negotiate("Bearer " + ada.token), 401);
  auto expired = WebSocketClient::connect(*http, "/hubs/chat?access_token=" + ada.token);
  ASSERT_TRUE(std::holds_alternative<HttpResult>(expired));
  EXPECT_EQ(std::get<HttpResult>(expired).status, 401);
}

TEST_F(HubTest, InvocationsGetCompletionsAndBadRecordsGetErrors) {
  auto ada = user("ada");
  auto client = HubClient::connect(*http, ada.token);
  auto ping = client.invoke("Ping");
  EXPECT_EQ(ping["type"], 3);
  EXPECT_FALSE(ping.contains("error"));

  struct Case {
    const char* label;
    std::string target;
    json arguments;
    const char* error_part;
  };
  // Each bad invocation must get a completion whose error names its cause, while the connection
  // stays open, so one client runs every case in turn. This test fills no group access hook, so
  // the membership and read checks refuse.
  const Case cases[] = {
      {"unknown method", "DropTables", json::array(), "Unknown hub method 'DropTables'"},
      {"missing argument", "JoinServer", json::array(), "one text argument"},
      {"argument of the wrong type", "JoinChannel", json::array({42}), "one text argument"},
      {"empty id", "JoinConversation", json::array({""}), "non-empty id"},
      {"id too long", "StartTyping", json::array({std::string(300, 'x')}), "non-empty id"},
      {"arguments to Ping", "Ping", json::array({1}), "no arguments"},
      {"server nobody can prove access to", "JoinServer", json::array({"srv-1"}), "not a member"},
      {"channel nobody can prove access to", "JoinChannel", json::array({"ch-1"}), "cannot read"},
      {"typing where the caller has no access", "StartConversationTyping", json::array({"c-1"}), "not a member"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto completion = client.invoke(c.target, c.arguments);
    ASSERT_TRUE(completion.contains("error")) << completion.dump();
    EXPECT_NE(completion["error"].get<std::string>().find(c.error_part), std::string::npos) << completion.dump();
  }

  // Arguments that are not an array fail that invocation only.
  client.send_raw(R"({"type":1,"invocationId":"x1","target":"Ping","arguments":{}})" + std::string(1, kSeparator));
  // Read directly rather than through invoke, because "x1" is not an id invoke generated.
  auto bad_arguments = client.next_record();
  ASSERT_TRUE(bad_arguments);
  EXPECT_EQ((*bad_arguments)["invocationId"], "x1");
  EXPECT_TRUE(bad_arguments->contains("error"));

  // Two records in one message, and one record split across two messages.
  client.send_raw(R"({"type":6})" + std::string(1, kSeparator) + R"({"type":1,"invocationId":"a","target":"Ping","arguments":[]})" +
                  std::string(1, kSeparator) + R"({"type":1,"invocationId":"b",)");
  // The first message held a ping, all of record a and the start of b. This message ends b, so the
  // service must buffer across messages. The next two records are expected to be the completions
  // for a and b, so the client's ping gets no answer.
  client.send_raw(R"("target":"Ping","arguments":[]})" + std::string(1, kSeparator));
  EXPECT_EQ((*client.next_record())["invocationId"], "a");
  EXPECT_EQ((*client.next_record())["invocationId"], "b");

  // Unreadable JSON ends the connection with a reason; the service carries on.
  client.send_raw("{this is not json" + std::string(1, kSeparator));
  // Expected: a type 7 close record whose error mentions JSON, then the end of the socket.
  auto closed = client.next_record();
  ASSERT_TRUE(closed);
  EXPECT_EQ((*closed)["type"], 7);
  EXPECT_NE((*closed)["error"].get<std::string>().find("JSON"), std::string::npos);
  EXPECT_FALSE(client.next_record());

  // A new connection for the same user still works, so the fault closed only the one connection.
  auto again = HubClient::connect(*http, ada.token);
  EXPECT_FALSE(again.invoke("Ping").contains("error"));
}

// Clients call the methods the contract lists; each must reach a handler (which may still refuse
// its arguments), never the unknown-method answer.
TEST_F(HubTest, EveryMethodInTheContractIsServed) {
  auto client = HubClient::connect(*http, user("ada").token);
  for (auto method : contract::kHubMethods) {
    SCOPED_TRACE(std::string(method));
    // Every method gets one text argument. Methods such as Ping refuse it, which passes as long as
    // the error is not the unknown-method one.
    auto completion = client.invoke(std::string(method), json::array({"an-id"}));
    ASSERT_EQ(completion["type"], 3) << completion.dump();
    EXPECT_EQ(completion.value("error", "").find("Unknown hub method"), std::string::npos) << completion.dump();
  }
}

TEST_F(HubTest, ProtocolFaultsCloseWithAReason) {
  auto ada = user("ada");
  struct Case {
    const char* label;
    std::string frame;
    const char* reason_part;
  };
  // Each case uses a new connection, because every one of these faults ends it. Unlike the
  // completion test, the unknown method here has no invocationId, so no completion can carry the
  // error and the connection closes. Both oversize cases are 70 KiB of spaces, so the limit lies
  // below that whether or not a separator ended the record.
  const Case cases[] = {
      {"unknown message type", R"({"type":42})" + std::string(1, kSeparator), "Unknown message type"},
      {"record without a type", R"({"target":"Ping"})" + std::string(1, kSeparator), "numeric type"},
      {"unknown method without an id", R"({"type":1,"target":"Nope","arguments":[]})" + std::string(1, kSeparator), "Unknown hub method"},
      {"record over the size limit", std::string(70 * 1024, ' ') + std::string(1, kSeparator), "larger than"},
      {"unfinished record over the size limit", std::string(70 * 1024, ' '), "larger than"},
      {"arguments nested 30,000 deep",
       R"({"type":1,"invocationId":"1","target":"Ping","arguments":[)" + std::string(30000, '[') + std::string(30000, ']') +
           "]}" + std::string(1, kSeparator),
       "nests deeper than 64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto client = HubClient::connect(*http, ada.token);
    client.send_raw(c.frame);
    auto closed = client.next_record();
    ASSERT_TRUE(closed);
    EXPECT_EQ((*closed)["type"], 7);
    EXPECT_NE((*closed).value("error", "").find(c.reason_part), std::string::npos) << closed->dump();
    EXPECT_FALSE(client.next_record());
  }

  // A raw socket with no negotiation asks for a protocol other than json, and the answer must
  // contain an error.
  auto socket = WebSocketClient::connect(*http, "/hubs/chat?access_token=" + ada.token);
  auto& raw = std::get<WebSocketClient>(socket);
  raw.send_text(R"({"protocol":"messagepack","version":1})" + std::string(1, kSeparator));
  auto refused = raw.receive_text();
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("\"error\""), std::string::npos) << *refused;
  // At most one connection may still be counted, allowing for the refused socket not yet released.
  EXPECT_EQ(service->hub().connection_count() <= 1, true);
}

TEST_F(HubTest, TypingReachesTheOtherMembersOfTheGroupOnly) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto eve = user("eve");
  // ada and bob share the channel; eve shares nothing.
  auto& access = service->group_access();
  // The hooks decide from the user and group id alone: only "general" and "dm-1" are granted, and
  // never to eve.
  access.channel = [&](const std::string& user_id, const std::string& id) { return id == "general" && user_id != eve.id; };
  access.conversation = [&](const std::string& user_id, const std::string& id) { return id == "dm-1" && user_id != eve.id; };

  auto a = HubClient::connect(*http, ada.token);
  auto b = HubClient::connect(*http, bob.token);
  auto e = HubClient::connect(*http, eve.token);
  EXPECT_FALSE(a.invoke("JoinChannel", {"general"}).contains("error"));
  EXPECT_FALSE(b.invoke("JoinChannel", {"general"}).contains("error"));
  // eve's join is refused, so she is not in the group and must receive nothing below.
  EXPECT_TRUE(e.invoke("JoinChannel", {"general"}).contains("error"));
  EXPECT_FALSE(a.invoke("JoinConversation", {"dm-1"}).contains("error"));
  EXPECT_FALSE(b.invoke("JoinConversation", {"dm-1"}).contains("error"));

  // bob's typing reaches ada with his id, username and display name, which equals the username
  // here. bob as sender and eve as outsider receive nothing.
  EXPECT_FALSE(b.invoke("StartTyping", {"general"}).contains("error"));
  auto typing = a.next_event();
  ASSERT_TRUE(typing);
  EXPECT_EQ((*typing)["target"], "TypingStarted");
  EXPECT_EQ((*typing)["arguments"][0], (json{{"channelId", "general"}, {"userId", bob.id}, {"username", "bob"}, {"displayName", "bob"}}));
  b.expect_no_event();
  e.expect_no_event();

  EXPECT_FALSE(a.invoke("StartConversationTyping", {"dm-1"}).contains("error"));
  auto conversation_typing = b.next_event();
  ASSERT_TRUE(conversation_typing);
  EXPECT_EQ((*conversation_typing)["target"], "ConversationTypingStarted");
  EXPECT_EQ((*conversation_typing)["arguments"][0]["conversationId"], "dm-1");
  EXPECT_EQ((*conversation_typing)["arguments"][0]["userId"], ada.id);

  // After leaving, the group's events stop.
  EXPECT_FALSE(a.invoke("LeaveChannel", {"general"}).contains("error"));
  // bob is still in the channel, so his typing still goes out, just not to ada.
  EXPECT_FALSE(b.invoke("StartTyping", {"general"}).contains("error"));
  a.expect_no_event();
}

TEST_F(HubTest, PresenceAndProfileChangesReachServerMembersAndFriends) {
  auto ada = user("ada");
  auto bob = user("bob");    // shares a server with ada
  auto cleo = user("cleo");  // ada's friend
  auto dan = user("dan");    // neither
  auto& access = service->group_access();
  // servers_of lists s1 for everyone but dan, yet only bob joins s1 on the hub. Friendship exists
  // only between ada and cleo, in both directions.
  access.server = [&](const std::string& user_id, const std::string& id) { return id == "s1" && user_id != dan.id; };
  access.servers_of = [&](const std::string& user_id) {
    return user_id == dan.id ? std::vector<std::string>{} : std::vector<std::string>{"s1"};
  };
  access.friends_of = [&](const std::string& user_id) {
    if (user_id == ada.id) return std::vector<std::string>{cleo.id};
    if (user_id == cleo.id) return std::vector<std::string>{ada.id};
    return std::vector<std::string>{};
  };
  auto a = HubClient::connect(*http, ada.token);
  auto b = HubClient::connect(*http, bob.token);
  auto c = HubClient::connect(*http, cleo.token);
  auto d = HubClient::connect(*http, dan.token);
  EXPECT_FALSE(b.invoke("JoinServer", {"s1"}).contains("error"));

  // A status change over HTTP goes to joined server members as PresenceChanged and to friends as
  // FriendPresenceChanged. dan is in neither group and gets nothing.
  ASSERT_EQ(http->patch("/api/users/me", {{"status", "dnd"}}, ada.token).status, 200);
  auto presence = b.next_event();
  ASSERT_TRUE(presence);
  EXPECT_EQ((*presence)["target"], "PresenceChanged");
  EXPECT_EQ((*presence)["arguments"][0], (json{{"userId", ada.id}, {"status", "dnd"}}));
  auto friend_presence = c.next_event();
  ASSERT_TRUE(friend_presence);
  EXPECT_EQ((*friend_presence)["target"], "FriendPresenceChanged");
  EXPECT_EQ((*friend_presence)["arguments"][0], (json{{"userId", ada.id}, {"status", "dnd"}}));
  d.expect_no_event();

  // The same status again is no change.
  ASSERT_EQ(http->patch("/api/users/me", {{"status", "dnd"}}, ada.token).status, 200);
  // Setting the status ada already has produces no event.
  b.expect_no_event();
  c.expect_no_event();

  // A profile change reaches ada herself, her server peer and her friend. avatarUrl is null
  // because none was set.
  ASSERT_EQ(http->patch("/api/users/me", {{"displayName", "Ada L."}}, ada.token).status, 200);
  json profile{{"userId", ada.id}, {"displayName", "Ada L."}, {"avatarUrl", nullptr}, {"username", "ada"}};
  // expect_no_event after each event shows that each client got the update exactly once.
  for (auto* client : {&a, &b, &c}) {
    auto event = client->next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["target"], "UserProfileUpdated");
    EXPECT_EQ((*event)["arguments"][0], profile);
    client->expect_no_event();
  }
  d.expect_no_event();
}

// Counts the entries in /proc/self/fd, so this only works where that directory exists. The
// iterator's own descriptor may be among them, but equally in every call.
std::size_t open_descriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Polls until `done` holds; the bound only turns a fault into a failure instead of a hang.
bool eventually(const std::function<bool()>& done) {
  // Yields instead of sleeping, so it reacts at once at the cost of busy waiting.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST_F(HubTest, ClosedAndDroppedConnectionsGiveBackTheirSockets) {
  auto ada = user("ada");
  // The sign-up's own HTTP connection may still be winding down here, so the count may only
  // fall below this.
  const auto baseline = open_descriptors();
  // 2000 connections in all, at most 100 open at a time, so a leak of even one descriptor per
  // connection shows after the first round.
  constexpr int kRounds = 20;
  constexpr int kPerRound = 100;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<HubClient> clients;
    for (int i = 0; i < kPerRound; ++i) clients.push_back(HubClient::connect(*http, ada.token));
    for (int i = 0; i < kPerRound; i += 2) {
      // Half say goodbye and read to the end; the other half vanish without a word.
      clients[i].send({{"type", 7}});
      while (clients[i].next_record()) {
      }
    }
    // Destroying the clients closes the remaining sockets without any close record.
    clients.clear();
    // Both the hub's connection count and the process's descriptors must come back after every
    // round, not only at the end.
    ASSERT_TRUE(eventually([&] { return service->hub().connection_count() == 0 && open_descriptors() <= baseline; }))
        << "round " << round << ": " << service->hub().connection_count() << " connections, "
        << open_descriptors() << " descriptors against " << baseline << " at the start";
  }
}

TEST_F(HubTest, ARestrictedAccountIsToldAndDisconnected) {
  auto ada = user("ada");
  auto bob = user("bob");
  auto a = HubClient::connect(*http, ada.token);
  auto b = HubClient::connect(*http, bob.token);
  {
    // Marks ada restricted directly in the database, then runs one restriction pass by hand, so
    // the test does not depend on timing.
    auto session = service->services().db.session();
    session.statement("UPDATE users SET platform_restricted_at = '2026-01-01T00:00:00.000Z' WHERE id = ?1").bind(1, ada.id).run();
  }
  service->hub().restriction_pass();
  // The expected order is the PlatformAccessRevoked event, then a close record naming the
  // restriction, then the end of the socket, while bob is untouched.
  auto revoked = a.next_event();
  ASSERT_TRUE(revoked);
  EXPECT_EQ((*revoked)["target"], "PlatformAccessRevoked");
  auto closed = a.next_event();
  ASSERT_TRUE(closed);
  EXPECT_EQ((*closed)["type"], 7);
  EXPECT_NE((*closed)["error"].get<std::string>().find("restricted"), std::string::npos);
  EXPECT_FALSE(a.next_record());
  b.expect_no_event();

  // New upgrades with the still-valid token are refused with 403 rather than 401.
  auto refused = WebSocketClient::connect(*http, "/hubs/chat?access_token=" + ada.token);
  ASSERT_TRUE(std::holds_alternative<HttpResult>(refused));
  EXPECT_EQ(std::get<HttpResult>(refused).status, 403);
}

TEST_F(HubTest, KeepAlivePingsAndDropsSilentClients) {
  auto ada = user("ada");
  auto a = HubClient::connect(*http, ada.token);
  // One pass sends a bare ping to a connected client.
  service->hub().keep_alive_pass();
  auto ping = a.next_record();
  ASSERT_TRUE(ping);
  EXPECT_EQ(*ping, (json{{"type", 6}}));

  hub::HubOptions impatient;
  // Zero timeouts make every connection overdue at the next pass: b, handshaken but silent, and
  // the raw socket that never sends a handshake.
  impatient.client_timeout = std::chrono::milliseconds(0);
  impatient.handshake_timeout = std::chrono::milliseconds(0);
  start(impatient);
  auto bob = user("bob");
  auto b = HubClient::connect(*http, bob.token);
  // Connects without negotiating and never sends the protocol handshake.
  auto silent = WebSocketClient::connect(*http, "/hubs/chat?access_token=" + bob.token);
  // The upgrade answer can reach the client just before the hub has taken in the socket.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (service->hub().connection_count() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  // The two are closed differently. The handshaken client gets a close record allowing reconnect
  // with a timeout reason; the raw socket gets text mentioning the handshake.
  service->hub().keep_alive_pass();
  auto closed = b.next_record();
  ASSERT_TRUE(closed);
  EXPECT_EQ((*closed)["type"], 7);
  EXPECT_EQ((*closed)["allowReconnect"], true);
  EXPECT_NE((*closed)["error"].get<std::string>().find("timeout"), std::string::npos);
  auto& never_shook_hands = std::get<WebSocketClient>(silent);
  auto handshake_closed = never_shook_hands.receive_text();
  ASSERT_TRUE(handshake_closed);
  EXPECT_NE(handshake_closed->find("handshake"), std::string::npos);
}

// A peer that never reads must not hold up the others: its queue is bounded and it is dropped.
class Collect : public http::SocketHandler {
 public:
  // Keeps each opened connection, so the test can send to it from outside, and records the ids of
  // those that closed. Both are guarded by mutex, and changed is signalled on every change.
  void on_open(const std::shared_ptr<http::SocketConnection>& connection) override {
    std::lock_guard lock(mutex);
    open.push_back(connection);
    changed.notify_all();
  }
  // Incoming text is ignored; in this test only the server side sends.
  void on_text(const std::shared_ptr<http::SocketConnection>&, std::string) override {}
  void on_close(const std::shared_ptr<http::SocketConnection>& connection) override {
    std::lock_guard lock(mutex);
    closed.insert(connection->id());
    changed.notify_all();
  }
  std::mutex mutex;
  std::condition_variable changed;
  // These shared pointers keep the sessions alive until the test clears them.
  std::vector<std::shared_ptr<http::SocketConnection>> open;
  std::set<std::uint64_t> closed;
};

TEST(Fanout, APeerThatStopsReadingIsDroppedWhileOthersGetEverything) {
  http::ServerOptions options;
  // 256 KiB per socket queue. The stalled peer is sent 2000 messages of 64 KiB (about 125 MiB),
  // far above it, while the reader's short numbered texts stay well below.
  options.socket_queue_limit = 256 * 1024;
  // Plain requests get an empty response; only the socket endpoint is used.
  http::Server server(options, [](const http::Request&) { return http::Response{}; });
  auto collect = std::make_shared<Collect>();
  server.add_socket_endpoint("/feed", [collect](const http::Request&) -> http::UpgradeDecision { return collect; });
  server.start();
  HttpClient http("http://127.0.0.1:" + std::to_string(server.port()));

  // Connects, then waits for the server's on_open, so the returned peer is the server side of this
  // very socket. count is how many must be open by then.
  auto connect_next = [&](std::size_t count) {
    auto socket = WebSocketClient::connect(http, "/feed");
    std::unique_lock lock(collect->mutex);
    EXPECT_TRUE(collect->changed.wait_for(lock, std::chrono::seconds(30), [&] { return collect->open.size() == count; }));
    return std::make_pair(std::move(socket), collect->open.back());
  };
  // Nothing ever reads from stalled, so its loopback buffers and then its queue fill.
  auto [stalled, stalled_peer] = connect_next(1);
  auto [reader, reading_peer] = connect_next(2);
  ASSERT_TRUE(std::holds_alternative<WebSocketClient>(stalled));
  ASSERT_TRUE(std::holds_alternative<WebSocketClient>(reader));

  // The stalled peer is sent far more than loopback buffers and its queue hold; the reading
  // peer gets a small numbered text alongside each, well within its own queue.
  constexpr int kMessages = 2000;
  std::atomic<int> received{0};
  // Reads on its own thread so the reader keeps draining while the main thread sends. Each text
  // must be the next number, which shows nothing was lost or reordered.
  std::thread read_all([&] {
    auto& socket = std::get<WebSocketClient>(reader);
    while (received < kMessages) {
      auto text = socket.receive_text();
      // If the socket closes, the thread ends early and the final count check fails.
      if (!text) return;
      EXPECT_EQ(*text, std::to_string(received.load()));
      ++received;
    }
  });
  // One shared 64 KiB buffer, sent 2000 times through send_shared.
  const auto bulk = std::make_shared<const std::string>(std::string(64 * 1024, 'x'));
  for (int i = 0; i < kMessages; ++i) {
    // Sends to the two peers alternate, so if a full queue on the stalled peer blocked the sender,
    // the reader would stall too.
    stalled_peer->send_shared(bulk);
    reading_peer->send(std::to_string(i));
  }
  {
    std::unique_lock lock(collect->mutex);
    // Waits up to 60 seconds for the stalled peer to be closed; the reader must still be open at
    // that point.
    EXPECT_TRUE(collect->changed.wait_for(lock, std::chrono::seconds(60),
                                          [&] { return collect->closed.contains(stalled_peer->id()); }));
    EXPECT_FALSE(collect->closed.contains(reading_peer->id()));
  }
  read_all.join();
  EXPECT_EQ(received.load(), kMessages);
  server.stop();
  // Each session holds its handler, and this handler holds the sessions it saw open.
  std::lock_guard lock(collect->mutex);
  // Clearing breaks that cycle, so both can be freed.
  collect->open.clear();
}

}  // namespace
}  // namespace quorvel::testing
