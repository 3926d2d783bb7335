#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "domain/voice/livekit_tokens.hpp"

namespace quorvel::domain::voice {

// LiveKit did not answer, or answered with an error.
class RoomServiceError : public std::runtime_error {
 public:
  explicit RoomServiceError(const std::string& message, int status = 0) : std::runtime_error(message), status_(status) {}
  // LiveKit's HTTP status; 0 when it could not be reached at all.
  int status() const { return status_; }

 private:
  int status_;
};

struct TrackInfo {
  std::string sid;
  std::string source;  // "MICROPHONE", "CAMERA", ...
  bool muted = false;
};

struct ParticipantInfo {
  std::string identity;
  std::string name;
  std::string state;  // "JOINING", "JOINED", "ACTIVE", "DISCONNECTED"
  std::vector<TrackInfo> tracks;
};

// LiveKit's room API (Twirp, JSON over HTTP), the few calls the service makes. Each call is
// one bounded HTTP request: it never waits longer than the time-out, and throws
// RoomServiceError on any failure. Safe to use from several threads.
class RoomService {
 public:
  RoomService(std::string http_url, const LiveKitTokens& tokens,
              std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

  std::vector<std::string> list_rooms() const;
  std::vector<ParticipantInfo> list_participants(const std::string& room) const;
  // Throws RoomServiceError also when the participant is not in the room.
  ParticipantInfo get_participant(const std::string& room, const std::string& identity) const;
  void mute_published_track(const std::string& room, const std::string& identity, const std::string& track_sid,
                            bool muted) const;
  void remove_participant(const std::string& room, const std::string& identity) const;

 private:
  nlohmann::json call(const std::string& method, const nlohmann::json& request, const std::string& room) const;

  std::string http_url_;
  const LiveKitTokens& tokens_;
  std::chrono::milliseconds timeout_;
};

ParticipantInfo participant_from_json(const nlohmann::json& info);

}  // namespace quorvel::domain::voice
