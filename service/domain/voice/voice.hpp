#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "domain/services.hpp"
#include "domain/voice/livekit_config.hpp"
#include "domain/voice/livekit_tokens.hpp"
#include "domain/voice/occupancy.hpp"
#include "domain/voice/room_service.hpp"
#include "http/message.hpp"

namespace quorvel::domain::voice {

// A voice channel's LiveKit room is "channel-<channel id>"; participants are named by user id.
std::string room_of_channel(const std::string& channel_id);
std::optional<std::string> channel_of_room(const std::string& room);
// A conversation's call is the LiveKit room "conversation-<conversation id>".
std::string room_of_conversation(const std::string& conversation_id);
std::optional<std::string> conversation_of_room(const std::string& room);
// The hidden receive-only participant a desktop client adds next to its publishing one.
std::string receiver_identity(const std::string& user_id);
bool is_receiver_identity(const std::string& identity);

// Voice as the service runs it against one LiveKit server: tokens, the room API, occupancy fed
// by LiveKit's webhooks, and a background reconciler that replaces occupancy with LiveKit's own
// list at start, periodically, and (with growing pauses) while LiveKit cannot be reached.
class Voice {
 public:
  Voice(Services& services, LiveKitConfig config, std::chrono::seconds reconcile_interval);
  ~Voice();
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  void start();
  void stop();

  const LiveKitConfig& config() const { return config_; }
  const LiveKitTokens& tokens() const { return tokens_; }
  const RoomService& rooms() const { return rooms_; }
  const Occupancy& occupancy() const { return occupancy_; }
  // Who is in which conversation's call, keyed by conversation id.
  const Occupancy& conversation_occupancy() const { return conversation_occupancy_; }

  // POST /livekit/webhook: 401 (and nothing changed) unless LiveKit signed exactly this body.
  http::Response handle_webhook(const http::Request& request);

  // Asks the reconciler to compare with LiveKit now instead of at its next turn.
  void reconcile_soon();

  // Disconnects the user's participants (the publishing and the hidden receiving one) from a
  // room; failures are logged and otherwise ignored.
  void disconnect(const std::string& channel_id, const std::string& user_id);
  // The same for a conversation's call.
  void disconnect_from_conversation(const std::string& conversation_id, const std::string& user_id);
  // The user stopped being a member of the server: they leave its voice rooms (and those of
  // channels that no longer exist).
  void membership_ended(const std::string& server_id, const std::vector<std::string>& user_ids);
  // Mutes (or unmutes) the user's published microphone in the room. False when the user has no
  // microphone published there; throws RoomServiceError when LiveKit cannot be reached.
  bool set_microphone_muted(const std::string& channel_id, const std::string& user_id, bool muted);

 private:
  void run_reconciler();
  void reconcile();
  // Occupancy accepts only voice channels and real users; the hidden receivers never count.
  bool admissible(const std::string& channel_id, const std::string& identity);
  void announce(const std::vector<Occupancy::Change>& changes);
  // Conversation calls admit only the conversation's members.
  bool admissible_in_conversation(const std::string& conversation_id, const std::string& identity);
  void announce_conversation(const std::vector<Occupancy::Change>& changes);
  void remove_from_room(const std::string& room, const std::string& user_id);

  Services& services_;
  LiveKitConfig config_;
  LiveKitTokens tokens_;
  RoomService rooms_;
  Occupancy occupancy_;
  Occupancy conversation_occupancy_;
  std::chrono::seconds reconcile_interval_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool reconcile_requested_ = false;
  std::thread reconciler_;
};

// The occupant record clients receive: {userId, displayName, avatarUrl}; null for an unknown user.
nlohmann::json occupant_json(store::Session& session, const std::string& user_id);

}  // namespace quorvel::domain::voice
