/*
 * Keeps the live hub state under one mutex: open connections, connections by user, group
 * memberships and pending negotiations. A client posts to the negotiate route for a token, then
 * upgrades. The upgrade authenticates, consumes the negotiation and returns a HubConnection, whose
 * socket callbacks register it, feed records to handle_record and unregister it. Publishing
 * helpers collect their targets under the lock and send outside it. A timer thread pings clients,
 * times out idle or unhandshaken connections and revokes restricted accounts. An access epoch
 * makes a join that overlapped recheck_groups ask the hooks again.
 */
#include "hub/hub.hpp"

#include <algorithm>

#include "domain/accounts.hpp"
#include "domain/crypto.hpp"
#include "http/api_error.hpp"
#include "http/request_log.hpp"
#include "hub/protocol.hpp"

namespace quorvel::hub {

namespace {

using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

// Steady-clock milliseconds, the same scale as opened_at and last_seen; it is not wall time.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count();
}

constexpr std::size_t kMaxIdLength = 128;

// Thrown by a hub method; its text becomes the completion's error.
struct MethodError {
  std::string message;
};

// For [" x "] this returns " x " unchanged; only the count, the type and a length of 1 to 128 are
// checked.
std::string single_id_argument(const std::string& method, const json& arguments) {
  if (arguments.size() != 1 || !arguments[0].is_string()) throw MethodError{method + " takes one text argument."};
  const auto& id = arguments[0].get_ref<const std::string&>();
  if (id.empty() || id.size() > kMaxIdLength) throw MethodError{method + " needs a non-empty id."};
  return id;
}

void no_arguments(const std::string& method, const json& arguments) {
  if (!arguments.empty()) throw MethodError{method + " takes no arguments."};
}

// Denies without calling when the hook is empty, and denies with a log line when it throws a
// std::exception.
bool allowed(const GroupAccess::Check& check, const std::string& user_id, const std::string& id) {
  try {
    return check && check(user_id, id);
  } catch (const std::exception& error) {
    http::log_error(std::string("hub access check failed: ") + error.what());
    return false;
  }
}

// Any hook failure yields an empty audience, so that publish reaches nobody rather than failing.
std::vector<std::string> related(const GroupAccess::Related& hook, const std::string& user_id) {
  if (!hook) return {};
  try {
    return hook(user_id);
  } catch (const std::exception& error) {
    http::log_error(std::string("hub audience lookup failed: ") + error.what());
    return {};
  }
}

}  // namespace

// One hub client on one socket. The socket's calls for one connection never overlap, so the
// record reader needs no lock; the fields other threads read are atomic or guarded by the hub.
class HubConnection : public http::SocketHandler, public std::enable_shared_from_this<HubConnection> {
 public:
  // last_seen starts at the open time, so a client that never sends is timed out counting from
  // then.
  HubConnection(std::weak_ptr<Hub> hub, std::string user_id, std::string connection_id, std::size_t max_record_bytes)
      : hub_(std::move(hub)),
        user_id_(std::move(user_id)),
        connection_id_(std::move(connection_id)),
        reader_(max_record_bytes),
        opened_at_(now_ms()),
        last_seen_(opened_at_) {}

  // The socket is stored before registering, because once the hub lists this connection it may
  // send to it at any moment.
  void on_open(const std::shared_ptr<http::SocketConnection>& socket) override {
    socket_ = socket;
    if (auto hub = hub_.lock()) hub->opened(shared_from_this());
  }

  // last_seen is updated before the closing check, so any text counts as a sign of life for the
  // keep-alive pass.
  void on_text(const std::shared_ptr<http::SocketConnection>&, std::string text) override {
    last_seen_ = now_ms();
    if (closing_) return;
    auto hub = hub_.lock();
    if (!hub) return;
    reader_.append(text);
    // Stops at the first record that closed the connection; any records after it in the buffer are
    // left unhandled.
    while (auto record = reader_.next()) {
      hub->handle_record(shared_from_this(), *record);
      if (closing_) return;
    }
    // Checked only after every complete record has been handled, so an overlong tail does not
    // discard the earlier records.
    if (reader_.oversized()) close_with("The message is larger than the hub accepts.");
  }

  // Sets closing so later sends are dropped; the hub's closed() does nothing if close_with already
  // ran it.
  void on_close(const std::shared_ptr<http::SocketConnection>&) override {
    closing_ = true;
    if (auto hub = hub_.lock()) hub->closed(shared_from_this());
  }

  // Hub records end with the record separator, so several fit in one message.
  bool joins_queued_texts() const override { return true; }

  // Takes a shared frame, so one string can be queued on many sockets without copying.
  void send(const std::shared_ptr<const std::string>& frame) {
    if (closing_) return;
    if (auto socket = socket_.lock()) socket->send_shared(frame);
  }
  void send(std::string frame) { send(std::make_shared<const std::string>(std::move(frame))); }

  // Tells the client why with a close record and ends the socket once the queued frames are
  // out. Unless `allow_reconnect` is set, a client that gets an error does not reconnect by
  // itself.
  void close_with(const std::optional<std::string>& error, bool allow_reconnect = false) {
    // exchange lets only the first caller proceed; once on_close or an earlier close_with has run,
    // this returns at once.
    if (closing_.exchange(true)) return;
    // The hub lets go of the connection now rather than when the socket ends (a peer that
    // stopped answering can hold the closing handshake for many seconds): nothing reaches or
    // joins it any more, and when it was its user's last one, the user shows offline before
    // the client reads the close record.
    if (auto hub = hub_.lock()) hub->closed(shared_from_this());
    auto socket = socket_.lock();
    if (!socket) return;
    // The close frame is given to the socket directly, because this->send would now drop it with
    // closing set.
    socket->send(close_frame(error ? std::optional<std::string>("Connection closed with an error. " + *error) : std::nullopt,
                             allow_reconnect));
    socket->close();
  }

  const std::string& user_id() const { return user_id_; }
  bool handshaken() const { return handshaken_; }
  void mark_handshaken() { handshaken_ = true; }
  std::int64_t opened_at() const { return opened_at_; }
  std::int64_t last_seen() const { return last_seen_; }

  // Guarded by the hub's mutex.
  std::set<std::string> groups;

 private:
  std::weak_ptr<Hub> hub_;
  std::string user_id_;
  std::string connection_id_;
  // The socket owns its handler (this connection); holding it strongly back would keep both,
  // and the socket's descriptor, alive after the socket ends.
  std::weak_ptr<http::SocketConnection> socket_;
  RecordReader reader_;
  std::atomic<bool> handshaken_{false};
  std::atomic<bool> closing_{false};
  // Written once in the constructor and only read afterwards, so it needs no atomic.
  std::int64_t opened_at_;
  std::atomic<std::int64_t> last_seen_;
};

Hub::Hub(store::Database& db, http::Authenticator authenticate, GroupAccess& access, HubOptions options)
    : db_(db), authenticate_(std::move(authenticate)), access_(access), options_(options) {}

// stop() joins the timer thread, so no pass can run on a destroyed hub.
Hub::~Hub() { stop(); }

void Hub::add_routes(http::Router& router) {
  // For negotiateVersion=0 the connection id doubles as the token and no connectionToken is
  // returned; for any other value a separate random token is issued and returned.
  router.add("POST", "/chat/negotiate", [this](http::RequestContext& ctx) {
    auto version = ctx.query("negotiateVersion");
    Negotiation negotiation{ctx.user_id(), domain::random_token(16),
                            SteadyClock::now() + options_.negotiation_lifetime};
    std::string token = version == "0" ? negotiation.connection_id : domain::random_token(24);
    {
      std::lock_guard lock(mutex_);
      auto now = SteadyClock::now();
      // Expired entries are pruned before the capacity check, so the limit counts only
      // negotiations that can still be used.
      std::erase_if(negotiations_, [now](const auto& entry) { return entry.second.expires <= now; });
      if (negotiations_.size() >= options_.max_pending_negotiations) {
        // With the limit at 100 and 100 live negotiations, the next request fails with 503 and
        // nothing is stored.
        throw http::ApiError(503, "hub.busy", "Too many connections are being set up; try again shortly.");
      }
      negotiations_.emplace(token, negotiation);
    }
    json answer{{"connectionId", negotiation.connection_id},
                {"availableTransports", json::array({{{"transport", "WebSockets"}, {"transferFormats", {"Text"}}}})}};
    if (version != "0") {
      answer["connectionToken"] = token;
      answer["negotiateVersion"] = 1;
    } else {
      answer["negotiateVersion"] = 0;
    }
    return http::Reply(answer);
  });
}

http::UpgradeDecision Hub::upgrade(const http::Request& request) {
  // Browsers cannot set headers on a WebSocket, so the token also comes as a query parameter.
  http::Request authenticated = request;
  auto query_token = http::query_parameter(request.query, "access_token");
  if (!query_token.empty()) {
    // Any header named exactly "authorization" is removed, so the query token decides who the
    // caller is.
    std::erase_if(authenticated.headers, [](const auto& header) { return header.first == "authorization"; });
    authenticated.headers.emplace_back("authorization", "Bearer " + query_token);
  }
  std::string user_id;
  try {
    user_id = authenticate_(authenticated);
  } catch (const http::ApiError& error) {
    // A failed authentication returns the error response instead of a connection.
    return http::error_response(error);
  }

  std::string connection_id;
  auto token = http::query_parameter(request.query, "id");
  if (!token.empty()) {
    std::lock_guard lock(mutex_);
    auto found = negotiations_.find(token);
    // A negotiation is good for one upgrade only: it must exist, be unexpired and belong to the
    // same user, and it is erased once used.
    if (found == negotiations_.end() || found->second.expires <= SteadyClock::now() || found->second.user_id != user_id) {
      return http::error_response(http::ApiError(404, "hub.connection_not_found", "No such connection: negotiate again."));
    }
    connection_id = found->second.connection_id;
    negotiations_.erase(found);
  } else {
    // Upgrading without a negotiation id is accepted, and the connection gets a fresh id.
    connection_id = domain::random_token(16);
  }
  // weak_from_this is empty unless the hub is owned by a shared_ptr; then every connection's
  // hub_.lock() fails and none is ever registered.
  return std::make_shared<HubConnection>(weak_from_this(), user_id, connection_id, options_.max_record_bytes);
}

void Hub::opened(const Connection& connection) {
  std::lock_guard lock(mutex_);
  connections_.insert(connection);
  // A user's set holds all their open connections; an empty set is never kept (see closed), so the
  // user key alone means "online".
  users_[connection->user_id()].insert(connection);
}

// Runs once the connection is closing (its socket may still be finishing); a second call for
// the same connection finds nothing to do.
void Hub::closed(const Connection& connection) {
  // Set only when this was the user's final connection, which is what triggers a presence change.
  bool was_last = false;
  {
    std::lock_guard lock(mutex_);
    // A connection not in connections_ was already handled, which makes close_with followed by
    // on_close harmless.
    if (connections_.erase(connection) == 0) return;
    for (const auto& group : connection->groups) {
      auto found = groups_.find(group);
      if (found == groups_.end()) continue;
      found->second.erase(connection);
      // Groups left empty are dropped, so groups_ only holds non-empty sets.
      if (found->second.empty()) groups_.erase(found);
    }
    connection->groups.clear();
    if (auto found = users_.find(connection->user_id()); found != users_.end()) {
      found->second.erase(connection);
      if (found->second.empty()) {
        users_.erase(found);
        was_last = true;
      }
    }
  }
  // On shutdown every connection goes at once; nobody is left to tell.
  if (was_last && !shutting_down_) announce(connection->user_id());
}

// True while the user has at least one registered connection.
bool Hub::connected(const std::string& user_id) const {
  std::lock_guard lock(mutex_);
  return users_.contains(user_id);
}

void Hub::announce(const std::string& user_id) {
  try {
    // Serialises announcements, so two concurrent ones for a user compare against announced_ one
    // after the other.
    std::lock_guard order(presence_mutex_);
    std::optional<domain::Account> account;
    {
      auto session = db_.session();
      account = domain::find_account_by_id(session, user_id);
    }
    // The stored status is shown only while the user is connected and the account exists;
    // otherwise "offline".
    std::string shown = account && connected(user_id) ? account->status : std::string("offline");
    auto last = announced_.find(user_id);
    // A missing entry counts as offline. So when shown is "offline", last is never end below,
    // since that case returned here.
    if (shown == (last == announced_.end() ? "offline" : last->second)) return;
    if (shown == "offline") {
      announced_.erase(last);
    } else {
      announced_[user_id] = shown;
    }
    json presence{{"userId", user_id}, {"status", shown}};
    // Server members and friends are told separately, so a friend who shares a server can receive
    // both events.
    to_servers_of(user_id, "PresenceChanged", presence);
    to_friends_of(user_id, "FriendPresenceChanged", presence);
  } catch (const std::exception& error) {
    // The change that led here is already stored; clients catch up from the records they load.
    http::log_error("presence announcement for user " + user_id + " failed: " + error.what());
  }
}

void Hub::handle_record(const Connection& connection, const std::string& record) {
  if (!connection->handshaken()) {
    auto handshake = parse_handshake(record);
    if (auto* error = std::get_if<ProtocolError>(&handshake)) {
      // As in the handshake path elsewhere, the error is queued before close_with, which would
      // make send drop it.
      connection->send(handshake_error(error->reason));
      connection->close_with(error->reason);
      return;
    }
    const auto& hello = std::get<Handshake>(handshake);
    if (hello.protocol != "json" || hello.version != 1) {
      std::string reason = "The hub speaks the json protocol, version 1.";
      connection->send(handshake_error(reason));
      connection->close_with(reason);
      return;
    }
    connection->mark_handshaken();
    connection->send(handshake_ok());
    return;
  }

  auto message = parse_message(record);
  if (auto* invocation = std::get_if<Invocation>(&message)) {
    invoke(connection, invocation->target, invocation->arguments, invocation->invocation_id);
  } else if (auto* error = std::get_if<ProtocolError>(&message)) {
    if (error->invocation_id) {
      connection->send(completion_error_frame(*error->invocation_id, error->reason));
    } else {
      connection->close_with(error->reason);
    }
  } else if (std::holds_alternative<CloseRequest>(message)) {
    connection->close_with(std::nullopt);
  }
}

void Hub::invoke(const Connection& connection, const std::string& target, const json& arguments,
                 const std::optional<std::string>& invocation_id) {
  try {
    if (target == "Ping") {
      no_arguments(target, arguments);
    } else if (target == "JoinServer") {
      auto id = single_id_argument(target, arguments);
      if (!join_if_allowed(connection, server_group(id))) throw MethodError{"You are not a member of this server."};
    } else if (target == "LeaveServer") {
      leave(connection, server_group(single_id_argument(target, arguments)));
    } else if (target == "JoinChannel") {
      auto id = single_id_argument(target, arguments);
      if (!join_if_allowed(connection, channel_group(id))) throw MethodError{"You cannot read this channel."};
    } else if (target == "LeaveChannel") {
      leave(connection, channel_group(single_id_argument(target, arguments)));
    } else if (target == "JoinConversation") {
      auto id = single_id_argument(target, arguments);
      if (!join_if_allowed(connection, conversation_group(id))) {
        throw MethodError{"You are not a member of this conversation."};
      }
    } else if (target == "LeaveConversation") {
      leave(connection, conversation_group(single_id_argument(target, arguments)));
    } else if (target == "StartTyping") {
      send_typing(connection, single_id_argument(target, arguments), false);
    } else if (target == "StartConversationTyping") {
      send_typing(connection, single_id_argument(target, arguments), true);
    } else {
      // The echoed name is cut to 128 characters, so an arbitrarily long target is not reflected
      // back in full.
      throw MethodError{"Unknown hub method '" + target.substr(0, kMaxIdLength) + "'."};
    }
    if (invocation_id) connection->send(completion_frame(*invocation_id));
  } catch (const MethodError& error) {
    if (invocation_id) {
      connection->send(completion_error_frame(*invocation_id, error.message));
    } else {
      // A call without an id has no completion to carry the failure.
      connection->close_with(error.message);
    }
  } catch (const std::exception& error) {
    http::log_error("hub method " + target + " failed: " + error.what());
    // The exception text stays in the log; the client only learns which method failed.
    if (invocation_id) connection->send(completion_error_frame(*invocation_id, "The hub could not complete " + target + "."));
  }
}

// Group names are split at the first colon into kind and id: "channel:abc" asks the channel hook
// about "abc", "abc" has no colon and "role:1" is an unknown kind, and both are denied.
bool Hub::may_join(const std::string& user_id, const std::string& group) const {
  auto colon = group.find(':');
  if (colon == std::string::npos) return false;
  auto kind = std::string_view(group).substr(0, colon);
  // Everything after the first colon is the id, so the id may itself contain colons.
  auto id = group.substr(colon + 1);
  if (kind == "server") return allowed(access_.server, user_id, id);
  if (kind == "channel") return allowed(access_.channel, user_id, id);
  if (kind == "conversation") return allowed(access_.conversation, user_id, id);
  return false;
}

// The epoch is read, the hooks are asked outside the lock, and the epoch is compared again. If
// recheck_groups ran in between, the answer may be stale and is asked again, so a join cannot land
// after a recheck that should have removed it.
bool Hub::join_if_allowed(const Connection& connection, const std::string& group) {
  while (true) {
    std::uint64_t epoch;
    {
      std::lock_guard lock(mutex_);
      epoch = access_epoch_;
    }
    if (!may_join(connection->user_id(), group)) return false;
    std::lock_guard lock(mutex_);
    if (access_epoch_ != epoch) continue;
    // A connection that is already gone must not be left behind in a group.
    if (!connections_.contains(connection)) return true;
    connection->groups.insert(group);
    groups_[group].insert(connection);
    return true;
  }
}

void Hub::recheck_groups(const std::vector<std::string>& user_ids) {
  std::vector<std::pair<Connection, std::vector<std::string>>> memberships;
  {
    std::lock_guard lock(mutex_);
    // Bumped first, so any join whose hook check overlaps this recheck retries with the new
    // access.
    ++access_epoch_;
    for (const auto& user : user_ids) {
      auto found = users_.find(user);
      if (found == users_.end()) continue;
      for (const auto& connection : found->second) {
        // Group names are copied under the lock, so the hooks can run without holding it.
        memberships.emplace_back(connection, std::vector<std::string>(connection->groups.begin(), connection->groups.end()));
      }
    }
  }
  // The hooks read the database: ask once per user and group, outside the lock.
  std::map<std::pair<std::string, std::string>, bool> verdicts;
  for (const auto& [connection, groups] : memberships) {
    for (const auto& group : groups) {
      auto key = std::make_pair(connection->user_id(), group);
      auto verdict = verdicts.find(key);
      // One hook call per user and group: a user with three connections in "channel:x" is asked
      // about it once.
      if (verdict == verdicts.end()) verdict = verdicts.emplace(key, may_join(key.first, group)).first;
      // Each removal takes the lock on its own inside leave.
      if (!verdict->second) leave(connection, group);
    }
  }
}

void Hub::leave(const Connection& connection, const std::string& group) {
  std::lock_guard lock(mutex_);
  // Removed from both the connection's set and the group's set, keeping the two views consistent.
  connection->groups.erase(group);
  auto found = groups_.find(group);
  if (found == groups_.end()) return;
  found->second.erase(connection);
  if (found->second.empty()) groups_.erase(found);
}

void Hub::send_typing(const Connection& connection, const std::string& scope_id, bool conversation) {
  const auto& user = connection->user_id();
  if (conversation ? !allowed(access_.conversation, user, scope_id) : !allowed(access_.channel, user, scope_id)) {
    throw MethodError{conversation ? "You are not a member of this conversation." : "You cannot read this channel."};
  }
  std::optional<domain::Account> account;
  {
    auto session = db_.session();
    account = domain::find_account_by_id(session, user);
  }
  if (!account) throw MethodError{"Your account is not available."};
  json payload{{conversation ? "conversationId" : "channelId", scope_id},
               {"userId", account->id},
               {"username", account->username},
               {"displayName", account->display_name}};
  if (conversation) {
    to_group(conversation_group(scope_id), "ConversationTypingStarted", payload, user);
  } else {
    to_group(channel_group(scope_id), "TypingStarted", payload, user);
  }
}

// Collects the connections in the named groups, skipping except_user_id when it is non-empty.
std::vector<Hub::Connection> Hub::members_of_groups(const std::vector<std::string>& groups,
                                                    const std::string& except_user_id) const {
  std::vector<Connection> targets;
  std::lock_guard lock(mutex_);
  std::unordered_set<HubConnection*> seen;
  for (const auto& group : groups) {
    auto found = groups_.find(group);
    if (found == groups_.end()) continue;
    targets.reserve(targets.size() + found->second.size());
    for (const auto& member : found->second) {
      if (!except_user_id.empty() && member->user_id() == except_user_id) continue;
      // Duplicates can only arise across groups, so the seen set is used only when there are
      // several; a user in "server:a" and "server:b" is taken once.
      if (groups.size() > 1 && !seen.insert(member.get()).second) continue;
      targets.push_back(member);
    }
  }
  return targets;
}

// No deduplication here, so callers pass unique user ids; to_users sorts and dedupes first.
std::vector<Hub::Connection> Hub::connections_of(const std::vector<std::string>& user_ids) const {
  std::vector<Connection> targets;
  std::lock_guard lock(mutex_);
  for (const auto& user : user_ids) {
    auto found = users_.find(user);
    if (found == users_.end()) continue;
    targets.insert(targets.end(), found->second.begin(), found->second.end());
  }
  return targets;
}

// Builds the frame once and queues it on every target; runs outside the hub's lock so that a
// slow socket never holds up publishing or other connections.
void Hub::deliver(const std::vector<Connection>& targets, const std::string& event, const json& payload) {
  // An empty target list skips building the frame at all.
  if (targets.empty()) return;
  auto frame = std::make_shared<const std::string>(invocation_frame(event, payload));
  for (const auto& target : targets) {
    // Connections that have not finished the handshake receive no events.
    if (target->handshaken()) target->send(frame);
  }
}

void Hub::to_group(const std::string& group, const std::string& event, const json& payload,
                   const std::string& except_user_id) {
  deliver(members_of_groups({group}, except_user_id), event, payload);
}

void Hub::to_users(const std::vector<std::string>& user_ids, const std::string& event, const json& payload) {
  std::vector<std::string> unique = user_ids;
  std::sort(unique.begin(), unique.end());
  // ["b","a","b"] becomes ["a","b"], so each connection of "b" gets one copy.
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  deliver(connections_of(unique), event, payload);
}

void Hub::to_servers_of(const std::string& user_id, const std::string& event, const json& payload) {
  std::vector<std::string> groups;
  // related yields server ids; every member of those server groups is reached, the user's own
  // connections included.
  for (const auto& server : related(access_.servers_of, user_id)) groups.push_back(server_group(server));
  deliver(members_of_groups(groups, {}), event, payload);
}

void Hub::to_friends_of(const std::string& user_id, const std::string& event, const json& payload) {
  to_users(related(access_.friends_of, user_id), event, payload);
}

// Reaches the union of the user's server groups, their friends and the user's own connections,
// each connection once.
void Hub::to_audience_of(const std::string& user_id, const std::string& event, const json& payload) {
  std::vector<std::string> groups;
  for (const auto& server : related(access_.servers_of, user_id)) groups.push_back(server_group(server));
  auto users = related(access_.friends_of, user_id);
  users.push_back(user_id);
  auto targets = members_of_groups(groups, {});
  auto direct = connections_of(users);
  std::unordered_set<HubConnection*> seen;
  for (const auto& target : targets) seen.insert(target.get());
  for (auto& target : direct) {
    // A friend who is also in one of the servers is already in seen and is not added twice.
    if (seen.insert(target.get()).second) targets.push_back(std::move(target));
  }
  deliver(targets, event, payload);
}

void Hub::revoke_user(const std::string& user_id) {
  auto targets = connections_of({user_id});
  if (targets.empty()) return;
  // The event is queued before close_with on each target, because after close_with the connection
  // drops further sends.
  auto frame = std::make_shared<const std::string>(invocation_frame("PlatformAccessRevoked", json::object()));
  for (const auto& target : targets) {
    if (target->handshaken()) target->send(frame);
    // Closed without allowing reconnect, so the client does not come straight back on its own.
    target->close_with("This account is restricted platform-wide.");
  }
}

std::size_t Hub::connection_count() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

void Hub::keep_alive_pass() {
  std::vector<Connection> all;
  {
    std::lock_guard lock(mutex_);
    // A snapshot is taken under the lock; sends and closes happen outside it, and they may
    // themselves take the hub's lock in closed().
    all.assign(connections_.begin(), connections_.end());
  }
  auto ping = std::make_shared<const std::string>(ping_frame());
  auto now = now_ms();
  for (const auto& connection : all) {
    if (!connection->handshaken()) {
      // The option's count is compared directly with milliseconds since the connection opened.
      if (now - connection->opened_at() >= options_.handshake_timeout.count()) {
        connection->close_with("The handshake did not arrive in time.");
      }
      continue;
    }
    if (now - connection->last_seen() >= options_.client_timeout.count()) {
      // An idle client is allowed to reconnect. With a 30000 ms timeout, a client last heard from
      // 31000 ms ago is closed instead of pinged.
      connection->close_with("Server timeout elapsed without receiving a message from the client.", true);
      continue;
    }
    connection->send(ping);
  }
}

// Revokes every connected user whose account is missing or restricted.
void Hub::restriction_pass() {
  std::vector<std::string> users;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : users_) users.push_back(entry.first);
  }
  std::vector<std::string> revoked;
  {
    // One session serves all the lookups, and it is released before revoke_user sends anything.
    auto session = db_.session();
    for (const auto& user : users) {
      auto account = domain::find_account_by_id(session, user);
      if (!account || account->restricted()) revoked.push_back(user);
    }
  }
  for (const auto& user : revoked) revoke_user(user);
}

void Hub::start() {
  std::lock_guard lock(timer_mutex_);
  // Starting twice, or after stop, does nothing.
  if (timer_.joinable() || stopping_) return;
  timer_ = std::thread([this] { run_timer(); });
}

void Hub::run_timer() {
  auto next_ping = SteadyClock::now() + options_.keep_alive;
  auto next_check = SteadyClock::now() + options_.restriction_check;
  std::unique_lock lock(timer_mutex_);
  while (!stopping_) {
    // Sleeps until the earlier of the two deadlines, or until stop sets stopping_.
    timer_wake_.wait_until(lock, std::min(next_ping, next_check), [this] { return stopping_; });
    if (stopping_) break;
    auto now = SteadyClock::now();
    // Unlocked during the passes, so stop() can take timer_mutex_ and signal without waiting for a
    // pass to finish.
    lock.unlock();
    try {
      if (now >= next_ping) {
        keep_alive_pass();
        // Each deadline is rescheduled from the time of this wake-up, not from the previous
        // deadline.
        next_ping = now + options_.keep_alive;
      }
      if (now >= next_check) {
        restriction_pass();
        next_check = now + options_.restriction_check;
      }
    } catch (const std::exception& error) {
      // A failed pass is logged and the timer keeps running.
      http::log_error(std::string("hub timer pass failed: ") + error.what());
    }
    lock.lock();
  }
}

void Hub::stop() {
  // Set first, so the closed() calls triggered below skip presence announcements.
  shutting_down_ = true;
  {
    std::lock_guard lock(timer_mutex_);
    stopping_ = true;
  }
  timer_wake_.notify_all();
  // Not joined when stop runs on the timer thread itself, since a thread cannot join itself.
  if (timer_.joinable() && timer_.get_id() != std::this_thread::get_id()) timer_.join();
  std::vector<Connection> all;
  {
    std::lock_guard lock(mutex_);
    all.assign(connections_.begin(), connections_.end());
  }
  // Clients are allowed to reconnect, since the service itself is going away.
  for (const auto& connection : all) connection->close_with("The service is shutting down.", true);
}

}  // namespace quorvel::hub
