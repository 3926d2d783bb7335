/*
 * Support code for media integration tests. It provides child processes with captured output,
 * temporary folders, LiveKit access tokens and room-service calls made through curl, a thread-safe
 * log of voice events, and GStreamer pipelines whose level meters show whether audio arrives.
 * tone_publisher and listener build the two ends of a room. The publisher sends a 440 Hz sine; the
 * listener attaches a level meter to each incoming audio pad, tagged with the sender's identity,
 * so wait_level and mean_level can judge each participant. Bus messages are read only when drain
 * runs, which those helpers call in a loop.
 */
#include "media/harness.hpp"

#include <fcntl.h>
#include <jwt.h>
#include <nice/agent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "media/gst/gst_support.hpp"

extern char** environ;

namespace quorvel::media::testing {

// Polls every 20 ms until the condition holds or the limit passes. It checks once more after the
// deadline, so a condition met during the last sleep is still seen, and a zero limit still
// evaluates once.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

// Spawns argv[0], looked up on PATH, with the inherited environment followed by the extra
// "NAME=value" entries. Stdout goes to the log file (truncated, mode 0600) and stderr is
// duplicated onto it. Throws if the spawn fails.
Process::Process(const std::vector<std::string>& argv, const std::filesystem::path& log,
                 const std::vector<std::string>& environment) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_strings;
  // The environment is copied into owned strings so data() yields the non-const char* that
  // posix_spawnp takes.
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  for (const auto& e : environment) env_strings.push_back(e);
  std::vector<char*> env;
  for (auto& e : env_strings) env.push_back(e.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int status = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (status != 0) throw std::runtime_error("cannot start " + argv[0]);
}

Process::~Process() { stop(); }

// Reaps the child without blocking. Once it has exited, pid_ becomes -1, so neither later checks
// nor stop touch that pid again.
bool Process::running() {
  if (pid_ < 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

// Sends SIGTERM, or SIGKILL when at_once is set, then blocks until the child exits.
void Process::stop(bool at_once) {
  if (pid_ < 0) return;
  kill(pid_, at_once ? SIGKILL : SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

// mkdtemp replaces the XXXXXX in place, so the pattern string becomes the path of the created
// folder.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-media-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

// Errors are swallowed so the destructor never throws.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Builds an HS256 token signed with LiveKit::secret, whose iss is LiveKit::key. It is valid from
// 10 seconds in the past to 10 minutes ahead, so a slightly behind server clock still accepts it.
// The video grant defaults to joining the room with publish and subscribe; grants is merged with
// update, which overrides or adds keys, so {"roomAdmin":true} adds admin rights. Returns an empty
// string if encoding fails.
std::string livekit_token(const std::string& room, const std::string& identity, const std::string& name,
                          const Json& grants) {
  jwt_t* jwt = nullptr;
  if (jwt_new(&jwt) != 0) throw std::runtime_error("jwt_new");
  const long now = static_cast<long>(std::time(nullptr));
  Json video = {{"room", room}, {"roomJoin", true}, {"canPublish", true}, {"canSubscribe", true}};
  video.update(grants);
  const Json claims = {{"video", video}};
  jwt_add_grant(jwt, "iss", LiveKit::key);
  jwt_add_grant(jwt, "sub", identity.c_str());
  jwt_add_grant(jwt, "name", name.c_str());
  jwt_add_grant_int(jwt, "nbf", now - 10);
  jwt_add_grant_int(jwt, "exp", now + 600);
  jwt_add_grants_json(jwt, claims.dump().c_str());
  jwt_set_alg(jwt, JWT_ALG_HS256, reinterpret_cast<const unsigned char*>(LiveKit::secret),
              static_cast<int>(std::string_view(LiveKit::secret).size()));
  char* encoded = jwt_encode_str(jwt);
  std::string token = encoded ? encoded : "";
  free(encoded);
  jwt_free(jwt);
  return token;
}

// Calls a RoomService method over HTTP, using a curl child process and a moderator token with
// room-admin rights. The reply is written to a temporary file and parsed only after curl has
// finished. A parse failure gives a discarded value instead of throwing. Throws if curl is still
// running after 10 s.
Json room_service(const std::string& room, const std::string& method, const Json& body) {
  TempDir dir;
  const auto answer = dir.path() / "answer.json";
  const std::string token = livekit_token(room, "moderator", "Moderator", {{"roomAdmin", true}});
  std::string url = LiveKit().url;
  url.replace(0, 2, "http");
  {
    Process curl({"curl", "-s", "-X", "POST", "-H", "Content-Type: application/json", "-H",
                  "Authorization: Bearer " + token, "--data", body.dump(),
                  url + "/twirp/livekit.RoomService/" + method},
                 answer);
    // The enclosing block ends the Process before the reply file is read.
    if (!eventually([&] { return !curl.running(); }, 10s)) throw std::runtime_error("the room service did not answer");
  }
  std::ifstream in(answer);
  return Json::parse(in, nullptr, false);
}

// Only voice events are kept. notify_all wakes every wait_for caller so each can rescan.
void EventLog::emit(std::string_view event, const Json& payload) {
  if (event != "quorvel://voice") return;
  std::lock_guard lock(mutex_);
  events_.push_back(payload);
  changed_.notify_all();
}

// Each wake rescans from index `from`, so events logged before the call also count. A caller can
// take size() before an action and pass it as `from` to skip older events. Returns the first
// match, or nullopt when the limit expires.
std::optional<Json> EventLog::wait_for(const std::function<bool(const Json&)>& match, std::size_t from,
                                       std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  std::optional<Json> found;
  changed_.wait_for(lock, limit, [&] {
    for (std::size_t i = from; i < events_.size(); ++i) {
      if (match(events_[i])) {
        found = events_[i];
        return true;
      }
    }
    return false;
  });
  return found;
}

// Events without a "kind" field compare as an empty string.
std::optional<Json> EventLog::wait_for_kind(const std::string& kind, std::size_t from, std::chrono::milliseconds limit) {
  return wait_for([&](const Json& e) { return e.value("kind", "") == kind; }, from, limit);
}

std::size_t EventLog::size() {
  std::lock_guard lock(mutex_);
  return events_.size();
}

std::vector<Json> EventLog::all() {
  std::lock_guard lock(mutex_);
  return events_;
}

// If parsing fails, it throws with GStreamer's message. A parse that succeeds with a recoverable
// error still clears that error.
Pipeline::Pipeline(const std::string& description) {
  gst::initialise();
  GError* error = nullptr;
  pipeline = gst_parse_launch(description.c_str(), &error);
  if (!pipeline) {
    std::string text = error ? error->message : "unknown";
    g_clear_error(&error);
    throw std::runtime_error("pipeline " + description + ": " + text);
  }
  g_clear_error(&error);
  if (!GST_IS_PIPELINE(pipeline)) {
    // A description of one element parses to that element alone.
    GstElement* only = pipeline;
    // Wrapping a lone element in a new pipeline lets the bin-based methods below work on it.
    pipeline = gst_pipeline_new(nullptr);
    gst_bin_add(GST_BIN(pipeline), only);
  }
}

// Setting NULL first stops every element before the last reference is dropped.
Pipeline::~Pipeline() {
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
}

// Returns a new reference, which the caller must unref, as tone_publisher and listener do.
GstElement* Pipeline::element(const char* name) const { return gst_bin_get_by_name(GST_BIN(pipeline), name); }

void Pipeline::play() { gst_element_set_state(pipeline, GST_STATE_PLAYING); }

// Waits up to `wait` only for the first message; after that wait becomes 0, so only already-queued
// messages are taken. The last error seen is kept. A level reading is stored per "identity" tag on
// its source element. Level elements without the tag, such as the publisher's own meter, are
// stored under "".
void Pipeline::drain(GstClockTime wait) {
  GstBus* bus = gst_element_get_bus(pipeline);
  while (GstMessage* message = gst_bus_timed_pop_filtered(
             bus, wait, static_cast<GstMessageType>(GST_MESSAGE_ELEMENT | GST_MESSAGE_ERROR))) {
    wait = 0;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      error_ = error ? error->message : "error";
      g_clear_error(&error);
    } else if (const GstStructure* s = gst_message_get_structure(message); s && gst_structure_has_name(s, "level")) {
      const char* tag = static_cast<const char*>(g_object_get_data(G_OBJECT(GST_MESSAGE_SRC(message)), "identity"));
      if (auto db = gst::loudest_rms(s)) last_db_[tag ? tag : ""] = *db;
    }
    gst_message_unref(message);
  }
  gst_object_unref(bus);
}

// The old reading is erased first, so only messages drained after the call count. Loud means above
// -40 dB and quiet means below -70 dB; a level between the two satisfies neither.
bool Pipeline::wait_level(bool loud, std::chrono::milliseconds limit, const std::string& identity) {
  last_db_.erase(identity);
  return eventually(
      [&] {
        drain(100 * GST_MSECOND);
        const auto found = last_db_.find(identity);
        if (found == last_db_.end()) return false;
        return loud ? found->second > -40.0 : found->second < -70.0;
      },
      limit);
}

// Takes at most one reading per 100 ms drain round, clamping each at -100 dB so silence cannot
// pull the mean to minus infinity. With no readings at all, the result is -100.
double Pipeline::mean_level(std::chrono::milliseconds over, const std::string& identity) {
  double sum = 0;
  int count = 0;
  const auto end = std::chrono::steady_clock::now() + over;
  while (std::chrono::steady_clock::now() < end) {
    last_db_.erase(identity);
    drain(100 * GST_MSECOND);
    if (const auto found = last_db_.find(identity); found != last_db_.end()) {
      sum += std::max(found->second, -100.0);
      ++count;
    }
  }
  return count > 0 ? sum / count : -100.0;
}

// drain(0) collects already-queued errors without waiting. It also consumes any pending level
// messages.
std::optional<std::string> Pipeline::error() {
  drain(0);
  return error_;
}

namespace {

void add_loopback(GstElement* webrtcbin) {
  GObject* ice = nullptr;
  g_object_get(webrtcbin, "ice-agent", &ice, nullptr);
  NiceAgent* agent = nullptr;
  g_object_get(ice, "agent", &agent, nullptr);
  NiceAddress address;
  nice_address_init(&address);
  nice_address_set_from_string(&address, "127.0.0.1");
  nice_agent_add_local_address(agent, &address);
  g_object_unref(agent);
  g_object_unref(ice);
}

// Clears the STUN server, gives the signaller the server URL and token, and hooks up the loopback
// candidate. Both builders call this before play.
void configure_livekit(GstElement* element, const std::string& url, const std::string& token) {
  g_object_set(element, "stun-server", static_cast<const char*>(nullptr), nullptr);
  GObject* signaller = nullptr;
  g_object_get(element, "signaller", &signaller, nullptr);
  g_object_set(signaller, "ws-url", url.c_str(), "auth-token", token.c_str(), nullptr);
  g_object_unref(signaller);
  offer_loopback_candidate(element);
}

}  // namespace

void offer_loopback_candidate(GstElement* element) {
  GObject* signaller = nullptr;
  g_object_get(element, "signaller", &signaller, nullptr);
  // The signal fires for each webrtcbin the signaller creates. The unary + turns the captureless
  // lambda into a plain function pointer for G_CALLBACK.
  g_signal_connect(signaller, "webrtcbin-ready",
                   G_CALLBACK(+[](GObject*, const gchar*, GstElement* webrtcbin, gpointer) { add_loopback(webrtcbin); }),
                   nullptr);
  g_object_unref(signaller);
}

std::unique_ptr<Pipeline> tone_publisher(const std::string& url, const std::string& token) {
  auto pipeline = std::make_unique<Pipeline>(
      "audiotestsrc is-live=true wave=sine freq=440 volume=0.4 ! audioconvert ! audioresample ! "
      "level audio-level-meta=true ! queue ! livekitwebrtcsink name=sink");
  GstElement* sink = pipeline->element("sink");
  configure_livekit(sink, url, token);
  gst_object_unref(sink);
  pipeline->play();
  return pipeline;
}

std::unique_ptr<Pipeline> listener(const std::string& url, const std::string& token) {
  auto pipeline = std::make_unique<Pipeline>("livekitwebrtcsrc name=src");
  GstElement* src = pipeline->element("src");
  configure_livekit(src, url, token);
  // The pipeline's bin is passed as user data, and branches for new pads are added to it. Audio
  // pads get audioconvert, then a level meter posting every 50 ms tagged with the participant
  // identity (empty if unknown), then a fakesink. Other pads go straight to a fakesink. With sync
  // and async off, the sinks neither wait on the clock nor hold up preroll.
  g_signal_connect(src, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer data) {
                     auto* bin = GST_BIN(data);
                     GstElement* sink;
                     GstElement* first;
                     gchar* name = gst_pad_get_name(pad);
                     const bool audio = g_str_has_prefix(name, "audio");
                     g_free(name);
                     if (audio) {
                       first = gst_element_factory_make("audioconvert", nullptr);
                       GstElement* level = gst_element_factory_make("level", nullptr);
                       g_object_set(level, "interval", 50 * GST_MSECOND, "post-messages", TRUE, nullptr);
                       GstStructure* info = nullptr;
                       g_object_get(pad, "participant-info", &info, nullptr);
                       const gchar* identity = info ? gst_structure_get_string(info, "identity") : nullptr;
                       g_object_set_data_full(G_OBJECT(level), "identity", g_strdup(identity ? identity : ""), g_free);
                       if (info) gst_structure_free(info);
                       sink = gst_element_factory_make("fakesink", nullptr);
                       g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
                       gst_bin_add_many(bin, first, level, sink, nullptr);
                       gst_element_link_many(first, level, sink, nullptr);
                       // States are synced downstream first, so each element is running before
                       // data reaches it.
                       for (GstElement* e : {sink, level, first}) gst_element_sync_state_with_parent(e);
                     } else {
                       first = sink = gst_element_factory_make("fakesink", nullptr);
                       g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
                       gst_bin_add(bin, sink);
                       gst_element_sync_state_with_parent(sink);
                     }
                     GstPad* target = gst_element_get_static_pad(first, "sink");
                     gst_pad_link(pad, target);
                     gst_object_unref(target);
                   }),
                   pipeline->pipeline);
  gst_object_unref(src);
  pipeline->play();
  return pipeline;
}

}  // namespace quorvel::media::testing
