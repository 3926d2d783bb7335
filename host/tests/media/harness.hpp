#pragma once
// What the voice engine tests run against: a real LiveKit server and a private PulseAudio with
// two null sinks ("speakers", where the engine plays, and "mic", whose monitor the engine
// captures), both started per test program inside its loopback-only namespace; a LiveKit
// token minter; the engine's events; and small GStreamer peers (a tone publisher, a listener,
// level meters on the null sinks).
#include <gst/gst.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/events.hpp"

namespace quorvel::media::testing {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// Polls `condition` until it holds or `limit` passes.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 15s);

class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::filesystem::path& log,
          const std::vector<std::string>& environment = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  bool running();
  // SIGTERM, or SIGKILL for a process that must vanish at once (a crashed server).
  void stop(bool at_once = false);

 private:
  pid_t pid_ = -1;
};

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct LiveKit {
  static constexpr const char* key = "quorvel-test";
  static constexpr const char* secret = "a-test-secret-of-more-than-thirty-two-characters";
  static constexpr int port = 7880;
  std::string url = "ws://127.0.0.1:7880";
};

// HS256 LiveKit access token for `room`; `grants` is merged into the video grant.
std::string livekit_token(const std::string& room, const std::string& identity, const std::string& name,
                          const Json& grants = Json::object());

// One call of the media server's room service (as a moderator of `room`); the JSON answer.
Json room_service(const std::string& room, const std::string& method, const Json& body);

// The engine's `quorvel://voice` events, in order.
class EventLog : public bridge::EventSink {
 public:
  void emit(std::string_view event, const Json& payload) override;
  // The first event since `from` (an index into the log) that matches; waits for it.
  std::optional<Json> wait_for(const std::function<bool(const Json&)>& match, std::size_t from = 0,
                               std::chrono::milliseconds limit = 20s);
  std::optional<Json> wait_for_kind(const std::string& kind, std::size_t from = 0,
                                    std::chrono::milliseconds limit = 20s);
  std::size_t size();
  std::vector<Json> all();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Json> events_;
};

// A GStreamer pipeline that reports the loudest RMS its `level` element measured recently.
class Pipeline {
 public:
  explicit Pipeline(const std::string& description);
  ~Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  GstElement* element(const char* name) const;
  void play();
  // Waits until a level measurement (of the level element `meter`, for `identity` when the
  // branch is tagged) is loud (> -40 dBFS) or silent (< -70 dBFS) as asked.
  bool wait_level(bool loud, std::chrono::milliseconds limit = 20s, const std::string& identity = {});
  // The mean level (dBFS) measured over `over`, -100 when nothing was measured.
  double mean_level(std::chrono::milliseconds over, const std::string& identity = {});
  std::optional<std::string> error();

  GstElement* pipeline = nullptr;

 private:
  void drain(GstClockTime wait);
  std::map<std::string, double> last_db_;
  std::optional<std::string> error_;
};

// Publishes a 440 Hz tone into the room as `identity`.
std::unique_ptr<Pipeline> tone_publisher(const std::string& url, const std::string& token);
// Joins the room as a plain subscriber; each remote voice goes through a level meter tagged
// with its participant's identity.
std::unique_ptr<Pipeline> listener(const std::string& url, const std::string& token);
// Offers 127.0.0.1 to the WebRTC elements of `element` (the namespace has nothing else).
void offer_loopback_candidate(GstElement* livekit_element);

}  // namespace quorvel::media::testing
