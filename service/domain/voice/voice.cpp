/*
 * Maps LiveKit rooms to the service's voice channels and conversation calls by room-name prefix.
 * It keeps two Occupancy tables, one for channels and one for calls. Signed webhook deliveries
 * update them one event at a time, and a background reconciler thread replaces them wholesale from
 * LiveKit's own room and participant lists. Entries from either path are first checked against the
 * database, and the resulting changes are announced as hub events to the users allowed to see
 * them. Disconnect and mute go straight to the room API; when LiveKit is unreachable they call
 * reconcile_soon. start launches the reconciler, and stop (also run by the destructor) joins it.
 */
#include "domain/voice/voice.hpp"

#include <algorithm>

#include "contract/hub_names.hpp"
#include "domain/conversations/conversations.hpp"
#include "domain/servers/servers.hpp"
#include "http/request_log.hpp"

namespace quorvel::domain::voice {

namespace {

constexpr const char* kRoomPrefix = "channel-";
constexpr const char* kConversationRoomPrefix = "conversation-";
constexpr const char* kReceiverSuffix = "-rx";
// The reconciler's back-off after a failure starts at 1 s, doubles up to 30 s, and is never longer
// than the regular interval.
constexpr std::chrono::seconds kFirstRetry{1};
constexpr std::chrono::seconds kLongestRetry{30};

// Gives nullopt both for an unknown channel and for a non-voice one; callers treat the two the
// same.
std::optional<std::string> server_of_voice_channel(store::Session& session, const std::string& channel_id) {
  auto st = session.statement("SELECT server_id FROM channels WHERE id = ?1 AND type = 'voice'");
  st.bind(1, channel_id);
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

// Builds the error body {code, message, metadata: {}}.
http::Response plain(int status, const std::string& code, const std::string& message) {
  http::Response response;
  response.status = status;
  response.set_header("Content-Type", "application/json");
  response.body = nlohmann::json{{"code", code}, {"message", message}, {"metadata", nlohmann::json::object()}}.dump();
  return response;
}

}  // namespace

std::string room_of_channel(const std::string& channel_id) { return kRoomPrefix + channel_id; }

std::optional<std::string> channel_of_room(const std::string& room) {
  // The bare prefix is rejected so that "channel-" never yields an empty id; "channel-42" gives
  // "42".
  if (!room.starts_with(kRoomPrefix) || room.size() == std::string_view(kRoomPrefix).size()) return std::nullopt;
  return room.substr(std::string_view(kRoomPrefix).size());
}

std::string room_of_conversation(const std::string& conversation_id) { return kConversationRoomPrefix + conversation_id; }

std::optional<std::string> conversation_of_room(const std::string& room) {
  std::string_view prefix(kConversationRoomPrefix);
  if (!room.starts_with(prefix) || room.size() == prefix.size()) return std::nullopt;
  return room.substr(prefix.size());
}

std::string receiver_identity(const std::string& user_id) { return user_id + kReceiverSuffix; }
// Matching is by suffix only: "u1-rx" counts as a receiver.
bool is_receiver_identity(const std::string& identity) { return identity.ends_with(kReceiverSuffix); }

nlohmann::json occupant_json(store::Session& session, const std::string& user_id) {
  auto st = session.statement("SELECT display_name, avatar_url FROM users WHERE id = ?1");
  st.bind(1, user_id);
  // Null for an unknown user. Callers use this as their "is a real user" test.
  if (!st.step()) return nullptr;
  auto avatar = st.optional_text(1);
  return {{"userId", user_id}, {"displayName", st.text(0)}, {"avatarUrl", avatar ? nlohmann::json(*avatar) : nlohmann::json()}};
}

// Initialisation order matters: tokens_ reads config_, and rooms_ keeps a reference to tokens_.
// The declaration order config_, tokens_, rooms_ in the class must therefore stay as it is.
Voice::Voice(Services& services, LiveKitConfig config, std::chrono::seconds reconcile_interval)
    : services_(services),
      config_(std::move(config)),
      tokens_(config_.api_key, config_.api_secret, services.clock),
      rooms_(config_.http_url, tokens_),
      reconcile_interval_(reconcile_interval) {}

Voice::~Voice() { stop(); }

// Does nothing while the thread runs. After stop has joined the thread, start can launch a new one
// because stopping_ is reset.
void Voice::start() {
  std::lock_guard lock(mutex_);
  if (reconciler_.joinable()) return;
  stopping_ = false;
  reconciler_ = std::thread([this] { run_reconciler(); });
}

// The flag is set under the lock before notifying, so the waiting thread cannot miss it. The join
// happens outside the lock because the thread needs the mutex to leave its wait.
void Voice::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (reconciler_.joinable()) reconciler_.join();
}

// If a reconcile is already running, the flag stays set and the next wait returns at once, so the
// request is never lost.
void Voice::reconcile_soon() {
  {
    std::lock_guard lock(mutex_);
    reconcile_requested_ = true;
  }
  wake_.notify_all();
}

// Reconciles once immediately, then after each pause. Errors are logged only on the
// reachable/unreachable transitions, so a long outage logs once. With a 60 s interval, failures
// pause 1, 2, 4, 8, 16, 30, 30 s; with a 10 s interval, 1, 2, 4, 8, 10, 10 s.
void Voice::run_reconciler() {
  auto retry = kFirstRetry;
  bool reachable = true;
  while (true) {
    std::chrono::seconds pause = reconcile_interval_;
    try {
      reconcile();
      if (!reachable) http::log_info("voice: LiveKit answers again; occupancy reconciled");
      reachable = true;
      retry = kFirstRetry;
    } catch (const std::exception& error) {
      if (reachable) http::log_error(std::string("voice: cannot reconcile occupancy with LiveKit: ") + error.what());
      reachable = false;
      pause = std::min(retry, reconcile_interval_);
      retry = std::min(retry * 2, kLongestRetry);
    }
    std::unique_lock lock(mutex_);
    // The predicate lets stop and reconcile_soon cut the pause short and makes spurious wake-ups
    // harmless.
    wake_.wait_for(lock, pause, [this] { return stopping_ || reconcile_requested_; });
    if (stopping_) return;
    reconcile_requested_ = false;
  }
}

// Both tables are built completely before either is touched. A list call that throws part-way
// therefore leaves occupancy unchanged. Participants LiveKit reports as DISCONNECTED are not
// counted.
void Voice::reconcile() {
  Occupancy::Rooms truth;
  Occupancy::Rooms calls;
  for (const auto& room : rooms_.list_rooms()) {
    auto channel = channel_of_room(room);
    auto conversation = conversation_of_room(room);
    if (!channel && !conversation) continue;
    for (const auto& participant : rooms_.list_participants(room)) {
      if (participant.state == "DISCONNECTED") continue;
      if (channel && admissible(*channel, participant.identity)) truth[*channel].push_back(participant.identity);
      if (conversation && admissible_in_conversation(*conversation, participant.identity)) {
        calls[*conversation].push_back(participant.identity);
      }
    }
  }
  announce(occupancy_.replace(truth));
  announce_conversation(conversation_occupancy_.replace(calls));
}

// Empty identities and hidden receivers never count as call participants.
bool Voice::admissible_in_conversation(const std::string& conversation_id, const std::string& identity) {
  if (identity.empty() || is_receiver_identity(identity)) return false;
  auto session = services_.db.session();
  return is_conversation_member(session, conversation_id, identity);
}

// Here Change.channel_id holds a conversation id, because conversation_occupancy_ reuses Occupancy
// keyed by conversation.
void Voice::announce_conversation(const std::vector<Occupancy::Change>& changes) {
  for (const auto& change : changes) {
    std::vector<std::string> audience;
    nlohmann::json payload;
    {
      // The database session is scoped to this block, so it is released before the event is sent.
      // Changes about unknown users are not announced.
      auto session = services_.db.session();
      auto occupant = occupant_json(session, change.user_id);
      if (occupant.is_null()) continue;
      audience = conversation_member_ids(session, change.channel_id);
      payload = {{"action", change.joined ? "joined" : "left"},
                 {"conversationId", change.channel_id},
                 {"userId", change.user_id},
                 {"displayName", occupant["displayName"]},
                 {"avatarUrl", occupant["avatarUrl"]}};
    }
    if (!audience.empty()) services_.events.to_users(audience, contract::hub_event::ConversationVoiceStateChanged, payload);
  }
}

bool Voice::admissible(const std::string& channel_id, const std::string& identity) {
  if (identity.empty() || is_receiver_identity(identity)) return false;
  auto session = services_.db.session();
  // The channel must exist and be a voice channel, and the identity must be a known user.
  if (!server_of_voice_channel(session, channel_id)) return false;
  return !occupant_json(session, identity).is_null();
}

void Voice::announce(const std::vector<Occupancy::Change>& changes) {
  for (const auto& change : changes) {
    std::vector<std::string> audience;
    nlohmann::json payload;
    {
      auto session = services_.db.session();
      // If the channel has been deleted or the user is unknown, the change is not announced,
      // though occupancy already reflects it.
      auto server_id = server_of_voice_channel(session, change.channel_id);
      auto occupant = occupant_json(session, change.user_id);
      if (!server_id || occupant.is_null()) continue;
      auto st = session.statement("SELECT user_id FROM server_members WHERE server_id = ?1");
      st.bind(1, *server_id);
      std::vector<std::string> members;
      while (st.step()) members.push_back(st.text(0));
      for (const auto& member : members) {
        // Only server members who can view the channel are told.
        if (can_view_channel(session, member, change.channel_id)) audience.push_back(member);
      }
      payload = {{"action", change.joined ? "joined" : "left"},
                 {"channelId", change.channel_id},
                 {"userId", change.user_id},
                 {"displayName", occupant["displayName"]},
                 {"avatarUrl", occupant["avatarUrl"]}};
    }
    if (!audience.empty()) services_.events.to_users(audience, contract::hub_event::VoiceStateChanged, payload);
  }
}

http::Response Voice::handle_webhook(const http::Request& request) {
  if (request.method != "POST") return plain(405, "request.method_not_allowed", "Only POST is accepted here.");
  // The signature is checked before anything is parsed, so an unsigned or altered body changes no
  // state.
  auto claims = tokens_.verify_webhook(request.header("authorization"), request.body);
  if (!claims) {
    http::log_error("voice: refused a LiveKit webhook delivery whose signature does not match its body");
    return plain(401, "voice.webhook_unauthorized", "The webhook delivery is not signed by the LiveKit server.");
  }
  auto event = nlohmann::json::parse(request.body, nullptr, false);
  if (!event.is_object() || !event.contains("event") || !event["event"].is_string()) {
    return plain(400, "request.body_invalid", "The webhook delivery is not a LiveKit event.");
  }
  auto kind = event["event"].get<std::string>();
  // The helper returns an empty string when either level is missing or has the wrong type.
  auto text = [](const nlohmann::json& object, const char* outer, const char* inner) {
    if (!object.contains(outer) || !object[outer].is_object()) return std::string();
    const auto& value = object[outer];
    return value.contains(inner) && value[inner].is_string() ? value[inner].get<std::string>() : std::string();
  };
  auto room = text(event, "room", "name");
  // An empty or foreign room name matches neither prefix, so the event is acknowledged and changes
  // nothing.
  auto channel = channel_of_room(room);
  auto conversation = conversation_of_room(room);
  auto identity = text(event, "participant", "identity");
  std::vector<Occupancy::Change> changes;
  std::vector<Occupancy::Change> call_changes;
  if (conversation) {
    if (kind == "participant_joined") {
      // A repeated join, from a redelivery or one the reconciler already recorded, makes add
      // return false, so it is not announced twice.
      if (admissible_in_conversation(*conversation, identity) && conversation_occupancy_.add(*conversation, identity)) {
        call_changes.push_back({*conversation, identity, true});
      }
    } else if (kind == "participant_left" || kind == "participant_connection_aborted") {
      if (conversation_occupancy_.remove(*conversation, identity)) call_changes.push_back({*conversation, identity, false});
    } else if (kind == "room_finished") {
      // A finished room means everyone in it left.
      call_changes = conversation_occupancy_.clear(*conversation);
    }
  }
  if (channel) {
    if (kind == "participant_joined") {
      if (admissible(*channel, identity) && occupancy_.add(*channel, identity)) changes.push_back({*channel, identity, true});
    } else if (kind == "participant_left" || kind == "participant_connection_aborted") {
      if (occupancy_.remove(*channel, identity)) changes.push_back({*channel, identity, false});
    } else if (kind == "room_finished") {
      changes = occupancy_.clear(*channel);
    }
  }
  // Any signed, well-formed event gets 204, including kinds not handled here.
  announce(changes);
  announce_conversation(call_changes);
  http::Response response;
  response.status = 204;
  return response;
}

void Voice::disconnect(const std::string& channel_id, const std::string& user_id) {
  remove_from_room(room_of_channel(channel_id), user_id);
}

void Voice::disconnect_from_conversation(const std::string& conversation_id, const std::string& user_id) {
  remove_from_room(room_of_conversation(conversation_id), user_id);
}

// Removes both the publishing identity and its receiver. Occupancy is not changed here; the
// resulting webhook or the next reconcile updates it.
void Voice::remove_from_room(const std::string& room, const std::string& user_id) {
  for (const auto& identity : {user_id, receiver_identity(user_id)}) {
    try {
      rooms_.remove_participant(room, identity);
    } catch (const RoomServiceError& error) {
      // Not there (404) is the usual answer for the hidden receiver of a browser client.
      if (error.status() == 0) {
        http::log_error(std::string("voice: cannot remove a participant: ") + error.what());
        reconcile_soon();
      }
    }
  }
}

void Voice::membership_ended(const std::string& server_id, const std::vector<std::string>& user_ids) {
  for (const auto& user : user_ids) {
    // The candidates come from occupancy as last recorded, so only rooms the service knows the
    // user is in are left.
    for (const auto& channel : occupancy_.channels_of(user)) {
      std::optional<std::string> owner;
      {
        auto session = services_.db.session();
        owner = server_of_voice_channel(session, channel);
      }
      // A channel that no longer exists as a voice channel (no owner) is also left. Channels of
      // other servers are kept.
      if (!owner || *owner == server_id) disconnect(channel, user);
    }
  }
}

// Any LiveKit error status, such as an absent participant, returns false. Only an unreachable
// LiveKit schedules a reconcile and rethrows. Errors from the mute call itself always propagate.
bool Voice::set_microphone_muted(const std::string& channel_id, const std::string& user_id, bool muted) {
  auto room = room_of_channel(channel_id);
  ParticipantInfo participant;
  try {
    participant = rooms_.get_participant(room, user_id);
  } catch (const RoomServiceError& error) {
    if (error.status() == 0) {
      reconcile_soon();
      throw;
    }
    return false;
  }
  bool found = false;
  for (const auto& track : participant.tracks) {
    if (track.source != "MICROPHONE") continue;
    found = true;
    // Tracks already in the wanted state are skipped but still count as found. Asking to mute an
    // already-muted microphone returns true without calling LiveKit.
    if (track.muted != muted) rooms_.mute_published_track(room, user_id, track.sid, muted);
  }
  return found;
}

}  // namespace quorvel::domain::voice
