#pragma once
// The window's voice engine: the media plane of a voice channel when the interface runs in the
// desktop window, whose web view has no WebRTC of its own.
//
// How a session is put together:
// - Two media-server participants per user. The publisher joins with the user's own token and
//   identity (the user id) and sends the microphone; the subscriber joins with a second,
//   hidden, subscribe-only token for "<user id>-rx" and receives everyone else. Others see only
//   the publisher. The subscriber ignores the user's own publisher by identity.
// - The publisher's token must not grant subscribing. The media server counts a participant
//   as present once its primary connection is up, and for a participant that may subscribe
//   that is the receiving connection, which the publishing element never answers: such a
//   publisher stays "joined" for ever, and receivers built on the same elements (another
//   desktop window) never take its voice.
// - Playback mixes every remote voice into one output; the echo canceller in the capture path
//   listens to that output, so the user's speakers do not come back through their microphone.
// - The media elements cannot tell others that the microphone is muted. The interface tells the
//   service on every microphone change, and the service mutes or unmutes the published track at
//   the media server (the same path a moderator's server mute takes). Locally, a muted
//   microphone sends silence.
// - Speaking: the capture path measures its own level (the local user's speaking events) and
//   stamps each outgoing packet with it, which other clients read as speaking; each remote
//   voice is measured on its own playback branch.
// - Video from the media elements is always published as a camera track; the product has no
//   camera video, so a user's video track is their screen share (not sent from here yet).
// - A dropped connection is rebuilt a few times with growing pauses ("reconnecting"); when
//   that fails, or when the very first connection fails, the session ends with
//   "disconnected" and the reason.
//
// Every event goes out on one bridge event, `quorvel://voice`, as {session, kind, ...}; a
// session number is never reused, so the interface can drop what a finished session still says.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/events.hpp"

namespace quorvel::media {

inline constexpr const char* voice_event = "quorvel://voice";

struct IceServer {
  std::vector<std::string> urls;
  std::optional<std::string> username;
  std::optional<std::string> credential;
};

struct JoinRequest {
  std::string url;               // the media server's ws:// or wss:// address
  std::string token;             // publisher token (identity = the user id)
  std::string subscriber_token;  // hidden subscribe-only token for "<identity>-rx"
  std::string identity;
  std::vector<IceServer> ice_servers;  // none: no STUN or TURN at all
  bool microphone_enabled = true;
  // With push-to-talk `microphone_enabled` says whether the microphone may open at all, and
  // it opens only while the push-to-talk key is held.
  bool push_to_talk = false;
  bool deafened = false;
  std::optional<std::string> input_device;   // absent: the desktop's default
  std::optional<std::string> output_device;  // absent: the desktop's default
  bool noise_suppression = true;
  double input_gain = 1.0;     // 0..2
  double output_volume = 1.0;  // 0..1
};

struct AudioDevice {
  std::string id;
  std::string label;
};

struct DeviceList {
  std::vector<AudioDevice> inputs;
  std::vector<AudioDevice> outputs;
};

// Thrown for a request the engine refuses (no session, unknown device, bad address); its text
// is what the interface shows.
class VoiceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class VoiceEngine {
 public:
  virtual ~VoiceEngine() = default;

  // Ends any running session first, then starts one; progress arrives as events.
  virtual std::uint64_t join(const JoinRequest& request) = 0;
  // Always completes; emits "disconnected" {reason: "left"} when a session was running. With a
  // session number, only that session ends: a leave that arrives after a newer join of the same
  // user (the interface left a join it had not heard back from) leaves the newer one alone.
  virtual void leave(std::optional<std::uint64_t> only_session = std::nullopt) = 0;
  virtual void set_microphone(bool enabled) = 0;
  // The interface's decision apart from the push-to-talk key (`allowed` is false while muted,
  // deafened or server-muted) and whether the key decides the rest. The host sees the key
  // itself, so a press opens the microphone without waiting for the interface.
  virtual void set_microphone_rule(bool allowed, bool push_to_talk) = 0;
  // The push-to-talk key went down or up. Never blocks (it comes from the window's thread).
  virtual void set_push_to_talk_held(bool held) = 0;
  virtual void set_deafened(bool deafened) = 0;
  // Noise suppression of the microphone, switched in the running session without a rebuild.
  virtual void set_noise_suppression(bool enabled) = 0;
  // Microphone gain 0..2 and playback volume 0..1; absent values stay as they are.
  virtual void set_levels(std::optional<double> input_gain, std::optional<double> output_volume) = 0;
  // Volume 0..2 of one remote voice; kept for an identity that has not joined yet.
  virtual void set_participant_volume(const std::string& identity, double volume) = 0;
  virtual void set_participant_muted(const std::string& identity, bool muted) = 0;
  // Only the devices given change; nullopt means "the desktop's default".
  virtual void set_devices(const std::optional<std::optional<std::string>>& input,
                           const std::optional<std::optional<std::string>>& output) = 0;
  virtual DeviceList list_devices() = 0;
};

struct EngineOptions {
  // A host without any network interface (a sandbox, a loopback-only test namespace) gathers
  // no connection candidates; this offers the loopback address instead. Off on real machines.
  bool loopback_candidate = false;
};

// The GStreamer engine. GStreamer starts on first use, so creating it costs nothing.
std::unique_ptr<VoiceEngine> create_gstreamer_voice_engine(bridge::EventSink& events,
                                                           EngineOptions options = {});

}  // namespace quorvel::media
