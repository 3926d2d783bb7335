#include <gst/gst.h>
#include <gst/rtp/rtp.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "media/gst/devices.hpp"
#include "media/gst/gst_support.hpp"
#include "media/gst/signaller_log.hpp"
#include "media/ice_servers.hpp"
#include "media/measures.hpp"
#include "media/signalling_notes.hpp"
#include "media/voice_engine.hpp"

namespace quorvel::media {
namespace {

using Json = nlohmann::json;

// Rejoins after a drop: 0.5, 1, 2, 4 and 4 seconds apart, about 12 seconds in all.
constexpr int max_retries = 5;
constexpr guint retry_base_ms = 500;
constexpr guint retry_max_ms = 4000;
constexpr guint speaking_tick_ms = 100;
constexpr guint stats_interval_ms = 2000;
constexpr guint64 level_interval_ns = 50 * GST_MSECOND;
// The receive jitter buffer, and how long the mixer waits for a voice beyond what its inputs
// report. The mixer learns how late its inputs are from a latency query, and the query that
// runs when a voice's jitter buffer appears can come before that voice's branch is linked:
// the mixer then keeps a wait that does not include the jitter buffer, and every buffer of
// that voice reaches it behind its output position and is dropped, for as long as the voice
// talks. The fixed margin covers the receive path whatever the order; the pipeline's own
// latency is recomputed from the sinks' queries whenever an element reports a change, so the
// speakers always wait for what the mixer waits for.
constexpr guint receive_latency_ms = 100;
constexpr GstClockTime mixer_margin = (receive_latency_ms + 20) * GST_MSECOND;
// How long a teardown waits for a signalling connection that is still being made.
constexpr auto settle_limit = std::chrono::seconds(5);
constexpr auto teardown_limit = std::chrono::seconds(7);
// The level messages of a branch carry who it belongs to.
constexpr const char* identity_key = "quorvel-identity";

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class GstVoiceEngine;
std::string error_text(GstMessage* message);

// The engine thread's context, shared with everything that may still call in from the
// elements' threads after the engine is gone: posting then does nothing.
struct LoopHandle {
  explicit LoopHandle(GMainContext* c) : context(c) {}
  ~LoopHandle() { g_main_context_unref(context); }

  void post(std::function<void()> task) {
    std::lock_guard lock(mutex);
    if (!accepting) return;
    auto* heap = new std::function<void()>(std::move(task));
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer d) -> gboolean {
          (*static_cast<std::function<void()>*>(d))();
          return G_SOURCE_REMOVE;
        },
        heap, [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
    g_source_attach(source, context);
    g_source_unref(source);
  }

  void close() {
    std::lock_guard lock(mutex);
    accepting = false;
  }

  GMainContext* context;
  std::mutex mutex;
  bool accepting = true;
};

// The signaller's stop waits for its message task, which it can only cancel while the task
// is idle: a stop that lands while a message is being handled waits for ever. Repeating the
// stop from beside the waiting one cancels the task at its next idle moment. `action` is the
// teardown (a state change to NULL, or a stop of its own).
template <typename F>
void with_stop_repeated(const std::vector<GObject*>& signallers, F action) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread repeater([&] {
    std::unique_lock lock(mutex);
    while (!finished.wait_for(lock, std::chrono::milliseconds(250), [&] { return done; })) {
      lock.unlock();
      for (GObject* signaller : signallers) {
        gboolean handled = FALSE;
        g_signal_emit_by_name(signaller, "stop", &handled);
      }
      lock.lock();
    }
  });
  action();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  finished.notify_all();
  repeater.join();
}

// One build of a session's pipeline. Element callbacks reach it through a shared pointer and
// do nothing once `live` is false (the engine is tearing it down or has replaced it).
struct Attempt {
  struct Branch {
    std::string identity;
    std::string participant_sid;
    GstPad* source_pad = nullptr;  // owned ref
    GstPad* mixer_pad = nullptr;   // owned ref (null for a discarded video track)
    std::vector<GstElement*> elements;
    GstElement* volume = nullptr;
  };

  GstVoiceEngine* engine = nullptr;  // used only on the engine thread
  std::shared_ptr<LoopHandle> loop;
  std::uint64_t session = 0;
  std::atomic<bool> live{true};
  // The server ended a connection of this build for good (kicked, moved, room deleted): the
  // drop that follows is not retried.
  std::atomic<bool> removed_by_server{false};
  GstElement* pipeline = nullptr;  // owned
  GstElement* mixer = nullptr;
  GstElement* capture = nullptr;
  GstElement* capture_volume = nullptr;
  GstElement* input_gain = nullptr;
  GstElement* noise_selector = nullptr;
  GstElement* playback = nullptr;
  GstElement* output_volume = nullptr;
  GSource* bus_watch = nullptr;

  // Touched from the elements' own threads too.
  std::mutex mutex;
  std::vector<Branch> branches;
  GstElement* publisher_webrtcbin = nullptr;   // owned ref
  GstElement* subscriber_webrtcbin = nullptr;  // owned ref
  // The two signalling connections: set once before the pipeline starts. A connection the
  // server has accepted or refused is settled; one still on its way is waited for before the
  // pipeline goes, because the elements cannot cancel it and it would join late, as a ghost
  // that also keeps the same user's next connection out.
  GObject* signallers[2] = {nullptr, nullptr};
  bool settled[2] = {false, false};
  std::condition_variable settled_changed;

  void settle(GObject* signaller) {
    std::lock_guard lock(mutex);
    for (int i = 0; i < 2; ++i) {
      if (signallers[i] == signaller) settled[i] = true;
    }
    settled_changed.notify_all();
  }
};

using AttemptRef = std::shared_ptr<Attempt>;

// Signal and source callbacks get a heap copy of the shared pointer, freed with the handler.
AttemptRef* hold(const AttemptRef& attempt) { return new AttemptRef(attempt); }
void release(gpointer data, GClosure* = nullptr) { delete static_cast<AttemptRef*>(data); }
void release_source(gpointer data) { delete static_cast<AttemptRef*>(data); }

struct Session {
  std::uint64_t id = 0;
  JoinRequest request;
  ElementIceServers ice;
  AttemptRef attempt;
  bool ever_connected = false;
  bool connected = false;
  int retries = 0;
  GSource* retry_timer = nullptr;
  std::string last_error;
  std::map<std::string, SpeakingDetector> speaking;
  std::map<std::string, int> tracks;  // identity -> audio tracks playing
  std::map<std::string, bool> microphone_muted;  // identity -> as the media server last said
  std::string quality = "unknown";
  std::uint64_t received = 0;
  std::uint64_t lost = 0;
};

struct Preferences {
  bool microphone = true;
  bool push_to_talk = false;
  bool deafened = false;
  bool noise_suppression = true;
  double input_gain = 1.0;
  double output_volume = 1.0;
  std::optional<std::string> input;
  std::optional<std::string> output;
  std::map<std::string, double> volumes;
  std::set<std::string> muted;
};

class GstVoiceEngine final : public VoiceEngine {
 public:
  GstVoiceEngine(bridge::EventSink& events, EngineOptions options) : events_(events), options_(options) {}

  ~GstVoiceEngine() override {
    if (!started_) return;
    on_loop([this] {
      end_session("left");
      wait_for_teardowns();
      for (GSource* timer : timers_) {
        g_source_destroy(timer);
        g_source_unref(timer);
      }
      return 0;
    });
    handle_->close();
    g_main_loop_quit(loop_);
    thread_.join();
    g_main_loop_unref(loop_);
  }

  std::uint64_t join(const JoinRequest& request) override {
    ElementIceServers ice = element_ice_servers(request.ice_servers);
    {
      std::lock_guard lock(preferences_mutex_);
      preferences_.microphone = request.microphone_enabled;
      preferences_.push_to_talk = request.push_to_talk;
      preferences_.deafened = request.deafened;
      preferences_.input = request.input_device;
      preferences_.output = request.output_device;
      preferences_.noise_suppression = request.noise_suppression;
      preferences_.input_gain = request.input_gain;
      preferences_.output_volume = request.output_volume;
    }
    return on_loop([&]() -> std::uint64_t {
      end_session("left");
      auto session = std::make_unique<Session>();
      session->id = next_session_++;
      session->request = request;
      session->ice = std::move(ice);
      session_ = std::move(session);
      if (auto error = start_attempt()) {
        session_.reset();
        throw VoiceError(*error);
      }
      return session_->id;
    });
  }

  void leave(std::optional<std::uint64_t> only_session) override {
    if (!started_) return;
    on_loop([this, only_session] {
      if (only_session && (!session_ || session_->id != *only_session)) return 0;
      end_session("left");
      return 0;
    });
  }

  void set_microphone(bool enabled) override { set_microphone_rule(enabled, false); }

  void set_microphone_rule(bool allowed, bool push_to_talk) override {
    {
      std::lock_guard lock(preferences_mutex_);
      preferences_.microphone = allowed;
      preferences_.push_to_talk = push_to_talk;
    }
    apply_on_loop([this](Attempt& a) { apply_microphone(a); });
  }

  void set_push_to_talk_held(bool held) override {
    held_ = held;
    if (!started_) return;
    post([this] {
      if (session_ && session_->attempt) apply_microphone(*session_->attempt);
    });
  }

  bool microphone_open() {
    std::lock_guard lock(preferences_mutex_);
    return preferences_.microphone && (!preferences_.push_to_talk || held_);
  }

  void apply_microphone(Attempt& a) { g_object_set(a.capture_volume, "mute", !microphone_open(), nullptr); }

  void set_deafened(bool deafened) override {
    {
      std::lock_guard lock(preferences_mutex_);
      preferences_.deafened = deafened;
    }
    apply_on_loop([deafened](Attempt& a) { g_object_set(a.output_volume, "mute", deafened, nullptr); });
  }

  void set_noise_suppression(bool enabled) override {
    {
      std::lock_guard lock(preferences_mutex_);
      preferences_.noise_suppression = enabled;
    }
    apply_on_loop([enabled](Attempt& a) { select_noise_path(a, enabled); });
  }

  void set_levels(std::optional<double> input_gain, std::optional<double> output_volume) override {
    {
      std::lock_guard lock(preferences_mutex_);
      if (input_gain) preferences_.input_gain = *input_gain;
      if (output_volume) preferences_.output_volume = *output_volume;
    }
    apply_on_loop([input_gain, output_volume](Attempt& a) {
      if (input_gain) g_object_set(a.input_gain, "volume", *input_gain, nullptr);
      if (output_volume) g_object_set(a.output_volume, "volume", *output_volume, nullptr);
    });
  }

  // The selector's first input is the suppressed path, the second the untouched one; both run
  // all the time, so a switch is only a change of input.
  static void select_noise_path(Attempt& a, bool suppressed) {
    GstPad* pad = gst_element_get_static_pad(a.noise_selector, suppressed ? "sink_0" : "sink_1");
    if (!pad) return;
    g_object_set(a.noise_selector, "active-pad", pad, nullptr);
    gst_object_unref(pad);
  }

  void set_participant_volume(const std::string& identity, double volume) override {
    {
      std::lock_guard lock(preferences_mutex_);
      preferences_.volumes[identity] = volume;
    }
    apply_on_loop([identity, volume](Attempt& a) {
      std::lock_guard lock(a.mutex);
      for (auto& branch : a.branches) {
        if (branch.identity == identity && branch.volume) g_object_set(branch.volume, "volume", volume, nullptr);
      }
    });
  }

  void set_participant_muted(const std::string& identity, bool muted) override {
    {
      std::lock_guard lock(preferences_mutex_);
      if (muted) {
        preferences_.muted.insert(identity);
      } else {
        preferences_.muted.erase(identity);
      }
    }
    apply_on_loop([identity, muted](Attempt& a) {
      std::lock_guard lock(a.mutex);
      for (auto& branch : a.branches) {
        if (branch.identity == identity && branch.volume) g_object_set(branch.volume, "mute", muted, nullptr);
      }
    });
  }

  void set_devices(const std::optional<std::optional<std::string>>& input,
                   const std::optional<std::optional<std::string>>& output) override {
    ensure_started();
    if ((input && *input) || (output && *output)) {
      const DeviceList devices = gst::list_audio_devices();
      const auto known = [](const std::vector<AudioDevice>& list, const std::string& id) {
        for (const auto& device : list) {
          if (device.id == id) return true;
        }
        return false;
      };
      if (input && *input && !known(devices.inputs, **input)) throw VoiceError("unknown input device: " + **input);
      if (output && *output && !known(devices.outputs, **output)) throw VoiceError("unknown output device: " + **output);
    }
    {
      std::lock_guard lock(preferences_mutex_);
      if (input) preferences_.input = *input;
      if (output) preferences_.output = *output;
    }
    // The audio elements move their running stream to the newly named device.
    apply_on_loop([input, output](Attempt& a) {
      if (input) g_object_set(a.capture, "device", *input ? (*input)->c_str() : static_cast<const char*>(nullptr), nullptr);
      if (output) g_object_set(a.playback, "device", *output ? (*output)->c_str() : static_cast<const char*>(nullptr), nullptr);
    });
  }

  DeviceList list_devices() override {
    ensure_started();
    return gst::list_audio_devices();
  }

  bool loopback_candidate() const { return options_.loopback_candidate; }

  // Element callbacks (any thread).
  static void on_pad_added(GstElement* source, GstPad* pad, gpointer data);
  static void on_producer_removed(GObject* signaller, const gchar* peer, GstStructure* meta, gpointer data);
  static void on_publisher_webrtcbin(GObject* signaller, const gchar* peer, GstElement* webrtcbin, gpointer data);
  static void on_subscriber_webrtcbin(GObject* signaller, const gchar* peer, GstElement* webrtcbin, gpointer data);
  static void on_publisher_state(GObject* signaller, GParamSpec* spec, gpointer data);
  static void on_subscriber_state(GObject* signaller, GParamSpec* spec, gpointer data);
  // A signaller whose connection completes after its pipeline was taken down would stay in the
  // room as a ghost: it is closed as soon as it reports in.
  static void on_signaller_error(GObject* signaller, const gchar* text, gpointer data);
  static bool close_if_orphaned(const AttemptRef& attempt, GObject* signaller, const std::string& state);
  static gboolean on_payloader_setup(GstElement* sink, const gchar* consumer, const gchar* pad,
                                     GstElement* payloader, gpointer data);
  static gboolean on_bus_message(GstBus* bus, GstMessage* message, gpointer data);

 private:
  template <typename F>
  auto on_loop(F f) -> decltype(f()) {
    ensure_started();
    using Result = decltype(f());
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(f));
    auto future = task->get_future();
    post([task] { (*task)(); });
    return future.get();
  }

  // Runs `change` on the running attempt, if any; the preference is already stored for the
  // next one.
  template <typename F>
  void apply_on_loop(F change) {
    if (!started_) return;
    on_loop([this, change]() {
      if (session_ && session_->attempt) change(*session_->attempt);
      return 0;
    });
  }

  void post(std::function<void()> task) { handle_->post(std::move(task)); }

 public:
  // From any thread: runs `task` on the engine thread if `attempt` is still the running one.
  static void post_for(const AttemptRef& attempt, std::function<void(Attempt&)> task) {
    attempt->loop->post([attempt, task = std::move(task)] {
      GstVoiceEngine* engine = attempt->engine;
      if (attempt->live && engine->session_ && engine->session_->attempt == attempt) task(*attempt);
    });
  }

 private:
  // A teardown runs beside the engine thread: the elements can deadlock among themselves while
  // stopping (a session ending while its answer is being applied), and leaving must complete.
  // The next build waits a bounded time for earlier teardowns, so the same user does not meet
  // their own previous connection at the server.
  void wait_for_teardowns() {
    const auto deadline = std::chrono::steady_clock::now() + teardown_limit;
    for (auto& teardown : teardowns_) teardown.wait_until(deadline);
    std::erase_if(teardowns_, [](const std::shared_future<void>& t) {
      return t.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
  }

  void ensure_started() {
    std::call_once(start_once_, [this] {
      gst::initialise();
      context_ = g_main_context_new();
      handle_ = std::make_shared<LoopHandle>(context_);
      loop_ = g_main_loop_new(context_, FALSE);
      add_timer(speaking_tick_ms, [](gpointer self) -> gboolean {
        static_cast<GstVoiceEngine*>(self)->tick_speaking();
        return G_SOURCE_CONTINUE;
      });
      add_timer(stats_interval_ms, [](gpointer self) -> gboolean {
        static_cast<GstVoiceEngine*>(self)->request_stats();
        return G_SOURCE_CONTINUE;
      });
      thread_ = std::thread([this] {
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
      });
      started_ = true;
    });
  }

  void add_timer(guint interval_ms, GSourceFunc callback) {
    GSource* timer = g_timeout_source_new(interval_ms);
    g_source_set_callback(timer, callback, this, nullptr);
    g_source_attach(timer, context_);
    timers_.push_back(timer);
  }

  void emit(std::uint64_t session, const char* kind, Json fields = Json::object()) {
    fields["session"] = session;
    fields["kind"] = kind;
    events_.emit(voice_event, fields);
  }

  std::optional<std::string> start_attempt();
  void stop_attempt();
  static void tear_down(AttemptRef attempt, std::promise<void> done);
  void end_session(const char* reason);
  void on_error(Attempt& attempt, const std::string& text);
  void retry();
  void on_published(Attempt& attempt);
  void on_participant_note(const ParticipantNote& note);
  void report_microphone(const std::string& identity, bool muted, bool always);
  void add_branch(const AttemptRef& attempt, GstPad* pad);
  void remove_producer(Attempt& attempt, const std::string& participant_sid);
  void on_level(Attempt& attempt, const std::string& identity, double db);
  void tick_speaking();
  void request_stats();
  void take_stats(const AttemptRef& attempt, const GstStructure* stats, bool publisher);
  void set_speaking(const std::string& identity, bool speaking);

  bridge::EventSink& events_;
  EngineOptions options_;
  std::once_flag start_once_;
  std::atomic<bool> started_{false};
  GMainContext* context_ = nullptr;  // owned by handle_
  std::shared_ptr<LoopHandle> handle_;
  std::vector<GSource*> timers_;
  std::vector<std::shared_future<void>> teardowns_;  // engine thread only
  GMainLoop* loop_ = nullptr;
  std::thread thread_;

  std::mutex preferences_mutex_;
  Preferences preferences_;
  std::atomic<bool> held_{false};

  // Loop thread only.
  std::unique_ptr<Session> session_;
  std::uint64_t next_session_ = 1;
  std::uint64_t next_probe_ = 1;
};

std::optional<std::string> GstVoiceEngine::start_attempt() {
  Session& session = *session_;
  Preferences preferences;
  {
    std::lock_guard lock(preferences_mutex_);
    preferences = preferences_;
  }
  auto attempt = std::make_shared<Attempt>();
  attempt->engine = this;
  attempt->loop = handle_;
  wait_for_teardowns();
  attempt->session = session.id;

  std::vector<std::string> missing;
  const auto make = [&](const char* factory) {
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (!element) missing.emplace_back(factory);
    return element;
  };
  GstElement* pipeline = gst_pipeline_new("voice");
  attempt->pipeline = pipeline;

  // Playback: every remote voice into one mixer, kept running by a silent input so that the
  // echo canceller always hears what the speakers play.
  GstElement* silence = make("audiotestsrc");
  GstElement* mixer = make("audiomixer");
  GstElement* mix_convert = make("audioconvert");
  GstElement* mix_caps = make("capsfilter");
  GstElement* probe = make("webrtcechoprobe");
  GstElement* output_volume = make("volume");
  GstElement* playback = make("pulsesink");
  // Capture: microphone, echo canceller, gain, noise suppression (switchable), mute, level
  // (also stamped on outgoing packets).
  GstElement* capture = make("pulsesrc");
  GstElement* capture_convert = make("audioconvert");
  GstElement* capture_resample = make("audioresample");
  GstElement* capture_caps = make("capsfilter");
  GstElement* dsp = make("webrtcdsp");
  GstElement* input_gain = make("volume");
  GstElement* float_convert = make("audioconvert");
  GstElement* float_caps = make("capsfilter");
  GstElement* noise_split = make("tee");
  GstElement* denoise_queue = make("queue");
  GstElement* denoise = make("audiornnoise");
  GstElement* plain_queue = make("queue");
  GstElement* noise_selector = make("input-selector");
  GstElement* selected_convert = make("audioconvert");
  GstElement* capture_volume = make("volume");
  GstElement* capture_level = make("level");
  GstElement* capture_queue = make("queue");
  GstElement* publisher = make("livekitwebrtcsink");
  GstElement* subscriber = make("livekitwebrtcsrc");
  GstElement* all[] = {silence, mixer, mix_convert, mix_caps, probe, output_volume, playback,
                       capture, capture_convert, capture_resample, capture_caps, dsp, input_gain,
                       float_convert, float_caps, noise_split, denoise_queue, denoise, plain_queue,
                       noise_selector, selected_convert, capture_volume, capture_level, capture_queue, publisher, subscriber};
  if (!missing.empty()) {
    for (GstElement* element : all) {
      if (element) gst_object_unref(element);
    }
    gst_object_unref(pipeline);
    std::string names;
    for (const auto& name : missing) names += (names.empty() ? "" : ", ") + name;
    return "the voice elements are not installed: " + names;
  }
  // The canceller finds its probe by name, process-wide: each build gets its own.
  const std::string probe_name = "quorvel-echo-probe-" + std::to_string(next_probe_++);
  gst_object_set_name(GST_OBJECT(probe), probe_name.c_str());
  for (GstElement* element : all) gst_bin_add(GST_BIN(pipeline), element);

  gst_util_set_object_arg(G_OBJECT(silence), "wave", "silence");
  g_object_set(silence, "is-live", TRUE, nullptr);
  gst::set_caps(mix_caps, "audio/x-raw,format=S16LE,rate=48000,channels=2,layout=interleaved");
  g_object_set(mixer, "latency", mixer_margin, nullptr);
  g_object_set(output_volume, "mute", preferences.deafened, "volume", preferences.output_volume, nullptr);
  g_object_set(playback, "device", preferences.output ? preferences.output->c_str() : static_cast<const char*>(nullptr), nullptr);

  g_object_set(capture, "device", preferences.input ? preferences.input->c_str() : static_cast<const char*>(nullptr), nullptr);
  gst::set_caps(capture_caps, "audio/x-raw,format=S16LE,rate=48000,channels=1,layout=interleaved");
  // The canceller only cancels: its own suppressor would eat steady sounds behind RNNoise's
  // back, and its gain control would keep raising what RNNoise has just lowered (the input
  // gain setting is the user's level).
  g_object_set(dsp, "probe", probe_name.c_str(), "noise-suppression", FALSE, "gain-control", FALSE, nullptr);
  g_object_set(capture_volume, "mute", !(preferences.microphone && (!preferences.push_to_talk || held_)), nullptr);
  g_object_set(input_gain, "volume", preferences.input_gain, nullptr);
  // The suppressor works on 48 kHz float samples.
  gst::set_caps(float_caps, "audio/x-raw,format=F32LE,rate=48000,channels=1,layout=interleaved");
  g_object_set(capture_level, "post-messages", TRUE, "interval", level_interval_ns, "audio-level-meta", TRUE, nullptr);
  g_object_set_data_full(G_OBJECT(capture_level), identity_key, g_strdup(session.request.identity.c_str()), g_free);

  for (GstElement* element : {publisher, subscriber}) {
    if (session.ice.stun) {
      g_object_set(element, "stun-server", session.ice.stun->c_str(), nullptr);
    } else {
      g_object_set(element, "stun-server", static_cast<const char*>(nullptr), nullptr);
    }
    if (!session.ice.turn.empty()) gst::set_string_array(G_OBJECT(element), "turn-servers", session.ice.turn);
  }

  GObject* publisher_signaller = nullptr;
  g_object_get(publisher, "signaller", &publisher_signaller, nullptr);
  g_object_set(publisher_signaller, "ws-url", session.request.url.c_str(), "auth-token",
               session.request.token.c_str(), nullptr);
  GObject* subscriber_signaller = nullptr;
  g_object_get(subscriber, "signaller", &subscriber_signaller, nullptr);
  g_object_set(subscriber_signaller, "ws-url", session.request.url.c_str(), "auth-token",
               session.request.subscriber_token.c_str(), nullptr);
  gst::set_string_array(subscriber_signaller, "excluded-producer-peer-ids", {session.request.identity});

  attempt->signallers[0] = publisher_signaller;
  attempt->signallers[1] = subscriber_signaller;
  for (GObject* signaller : attempt->signallers) {
    const bool receiving = signaller == subscriber_signaller;
    std::weak_ptr<Attempt> weak = attempt;
    gst::watch_signaller(signaller, [weak, receiving](std::string_view line) {
      const AttemptRef owner = weak.lock();
      if (!owner || !owner->live) return;
      if (auto leave = read_leave_note(line)) {
        if (leave->final) owner->removed_by_server = true;
      } else if (receiving) {
        if (auto note = read_participant_note(line)) {
          post_for(owner, [engine = owner->engine, note = std::move(*note)](Attempt&) {
            engine->on_participant_note(note);
          });
        }
      }
    });
  }
  for (GObject* signaller : attempt->signallers) {
    g_signal_connect_data(signaller, "error", G_CALLBACK(on_signaller_error), hold(attempt), release, GConnectFlags(0));
  }
  g_signal_connect_data(publisher, "payloader-setup", G_CALLBACK(on_payloader_setup), nullptr, nullptr, GConnectFlags(0));
  g_signal_connect_data(publisher_signaller, "webrtcbin-ready", G_CALLBACK(on_publisher_webrtcbin), hold(attempt), release, GConnectFlags(0));
  g_signal_connect_data(publisher_signaller, "notify::connection-state", G_CALLBACK(on_publisher_state), hold(attempt), release, GConnectFlags(0));
  g_signal_connect_data(subscriber_signaller, "notify::connection-state", G_CALLBACK(on_subscriber_state), hold(attempt), release, GConnectFlags(0));
  g_signal_connect_data(subscriber_signaller, "webrtcbin-ready", G_CALLBACK(on_subscriber_webrtcbin), hold(attempt), release, GConnectFlags(0));
  g_signal_connect_data(subscriber_signaller, "producer-removed", G_CALLBACK(on_producer_removed), hold(attempt), release, GConnectFlags(0));
  g_signal_connect_data(subscriber, "pad-added", G_CALLBACK(on_pad_added), hold(attempt), release, GConnectFlags(0));

  const bool linked = gst_element_link_many(silence, mixer, mix_convert, mix_caps, probe, output_volume, playback, nullptr) &&
                      gst_element_link_many(capture, capture_convert, capture_resample, capture_caps, dsp,
                                            input_gain, float_convert, float_caps, noise_split, nullptr) &&
                      gst_element_link_many(noise_split, denoise_queue, denoise, noise_selector, nullptr) &&
                      gst_element_link_many(noise_split, plain_queue, noise_selector, nullptr) &&
                      gst_element_link_many(noise_selector, selected_convert, capture_volume, capture_level,
                                            capture_queue, publisher, nullptr);
  attempt->mixer = mixer;
  attempt->capture = capture;
  attempt->capture_volume = capture_volume;
  attempt->input_gain = input_gain;
  attempt->noise_selector = noise_selector;
  if (linked) select_noise_path(*attempt, preferences.noise_suppression);
  attempt->playback = playback;
  attempt->output_volume = output_volume;
  session.attempt = attempt;
  if (!linked) {
    stop_attempt();
    return "the voice pipeline could not be assembled";
  }

  GstBus* bus = gst_element_get_bus(pipeline);
  attempt->bus_watch = gst_bus_create_watch(bus);
  gst_object_unref(bus);
  g_source_set_callback(attempt->bus_watch, G_SOURCE_FUNC(+on_bus_message), hold(attempt), release_source);
  g_source_attach(attempt->bus_watch, context_);

  if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    // An element that refuses to start (a device that is not there) says why on the bus; the
    // session then ends like any other failed connection, after the caller has its number.
    std::string text = "the voice pipeline could not start";
    GstBus* failed_bus = gst_element_get_bus(pipeline);
    if (GstMessage* message = gst_bus_pop_filtered(failed_bus, GST_MESSAGE_ERROR)) {
      text = error_text(message);
      gst_message_unref(message);
    }
    gst_object_unref(failed_bus);
    post([this, id = session.id, text] {
      if (!session_ || session_->id != id) return;
      session_->last_error = text;
      end_session("error");
    });
  }
  return std::nullopt;
}

void GstVoiceEngine::stop_attempt() {
  if (!session_ || !session_->attempt) return;
  AttemptRef attempt = std::move(session_->attempt);
  attempt->live = false;
  if (attempt->bus_watch) {
    g_source_destroy(attempt->bus_watch);
    g_source_unref(attempt->bus_watch);
    attempt->bus_watch = nullptr;
  }
  for (const auto& [identity, detector] : session_->speaking) {
    if (detector.speaking()) emit(session_->id, "speaking", {{"identity", identity}, {"speaking", false}});
  }
  session_->speaking.clear();
  for (const auto& [identity, count] : session_->tracks) {
    if (count > 0) emit(session_->id, "participant-left", {{"identity", identity}});
  }
  session_->tracks.clear();
  session_->microphone_muted.clear();
  session_->received = session_->lost = 0;

  std::promise<void> done;
  teardowns_.push_back(done.get_future().share());
  std::thread(&tear_down, std::move(attempt), std::move(done)).detach();
}

void GstVoiceEngine::tear_down(AttemptRef attempt, std::promise<void> done) {
  {
    std::unique_lock lock(attempt->mutex);
    attempt->settled_changed.wait_for(lock, settle_limit, [&] {
      for (int i = 0; i < 2; ++i) {
        if (attempt->signallers[i] && gst::signaller_started(attempt->signallers[i]) && !attempt->settled[i]) return false;
      }
      return true;
    });
  }
  std::vector<GObject*> signallers;
  for (GObject* signaller : attempt->signallers) {
    if (signaller) signallers.push_back(signaller);
  }
  with_stop_repeated(signallers, [&] { gst_element_set_state(attempt->pipeline, GST_STATE_NULL); });
  {
    std::lock_guard lock(attempt->mutex);
    for (auto& branch : attempt->branches) {
      if (branch.source_pad) gst_object_unref(branch.source_pad);
      if (branch.mixer_pad) gst_object_unref(branch.mixer_pad);
    }
    attempt->branches.clear();
    if (attempt->publisher_webrtcbin) gst_object_unref(attempt->publisher_webrtcbin);
    if (attempt->subscriber_webrtcbin) gst_object_unref(attempt->subscriber_webrtcbin);
    attempt->publisher_webrtcbin = attempt->subscriber_webrtcbin = nullptr;
  }
  gst_object_unref(attempt->pipeline);
  attempt->pipeline = nullptr;
  for (GObject*& signaller : attempt->signallers) {
    if (signaller) gst::unwatch_signaller(signaller);
    if (signaller) g_object_unref(signaller);
    signaller = nullptr;
  }
  done.set_value();
}

void GstVoiceEngine::end_session(const char* reason) {
  if (!session_) return;
  if (session_->retry_timer) {
    g_source_destroy(session_->retry_timer);
    g_source_unref(session_->retry_timer);
    session_->retry_timer = nullptr;
  }
  stop_attempt();
  Json fields = {{"reason", reason}};
  if (std::string_view(reason) != "left" && !session_->last_error.empty()) fields["message"] = session_->last_error;
  emit(session_->id, "disconnected", std::move(fields));
  session_.reset();
}

void GstVoiceEngine::on_error(Attempt& attempt, const std::string& text) {
  Session& session = *session_;
  std::fprintf(stderr, "quorvel: voice session %llu: %s\n", static_cast<unsigned long long>(session.id), text.c_str());
  session.last_error = text;
  // Removed by the server (a moderator, a move, a deleted channel): the session is over, and
  // a rejoin would undo what was done. Otherwise a first connection that fails (a refused
  // token, an unreachable server, a missing device) would fail the same way again; one the
  // server closed (another connection of the same user that was still on its way out) is
  // worth another try, and so is a drop of a running session.
  if (attempt.removed_by_server) {
    end_session("server");
    return;
  }
  const bool closed_by_server = text.find("Server disconnected") != std::string::npos;
  if ((!session.ever_connected && !closed_by_server) || session.retries >= max_retries) {
    end_session("error");
    return;
  }
  const bool first = session.connected;
  session.connected = false;
  stop_attempt();
  if (first) {
    emit(session.id, "reconnecting");
    if (session.quality != "lost") {
      session.quality = "lost";
      emit(session.id, "quality", {{"quality", "lost"}});
    }
  }
  const guint delay = std::min(retry_base_ms << session.retries, retry_max_ms);
  ++session.retries;
  session.retry_timer = g_timeout_source_new(delay);
  g_source_set_callback(
      session.retry_timer,
      [](gpointer self) -> gboolean {
        static_cast<GstVoiceEngine*>(self)->retry();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  g_source_attach(session.retry_timer, context_);
}

void GstVoiceEngine::retry() {
  if (!session_) return;
  g_source_unref(session_->retry_timer);
  session_->retry_timer = nullptr;
  if (auto error = start_attempt()) {
    session_->last_error = *error;
    end_session("error");
  }
}

void GstVoiceEngine::on_published(Attempt&) {
  Session& session = *session_;
  if (session.connected) return;
  session.connected = true;
  session.ever_connected = true;
  session.retries = 0;
  emit(session.id, "connected");
}

void GstVoiceEngine::report_microphone(const std::string& identity, bool muted, bool always) {
  const auto [entry, added] = session_->microphone_muted.try_emplace(identity, muted);
  if (!added && entry->second == muted && !always) return;
  entry->second = muted;
  emit(session_->id, "track-muted", {{"identity", identity}, {"source", "microphone"}, {"muted", muted}});
}

// The media server's word on another participant's tracks: the only way a mute reaches this
// engine (the elements stop nothing when a track is muted; the sender just goes quiet).
void GstVoiceEngine::on_participant_note(const ParticipantNote& note) {
  const std::string& own = session_->request.identity;
  if (note.identity == own || note.identity == own + "-rx") return;
  if (note.state == "Disconnected") {
    session_->microphone_muted.erase(note.identity);
    return;
  }
  for (const auto& track : note.tracks) {
    if (track.source == "microphone") {
      report_microphone(note.identity, track.muted, false);
      return;
    }
  }
}

void GstVoiceEngine::set_speaking(const std::string& identity, bool speaking) {
  emit(session_->id, "speaking", {{"identity", identity}, {"speaking", speaking}});
}

void GstVoiceEngine::on_level(Attempt&, const std::string& identity, double db) {
  if (auto change = session_->speaking[identity].level(db, now_ms())) set_speaking(identity, *change);
}

void GstVoiceEngine::tick_speaking() {
  if (!session_) return;
  const auto now = now_ms();
  for (auto& [identity, detector] : session_->speaking) {
    if (auto change = detector.tick(now)) set_speaking(identity, *change);
  }
}

void GstVoiceEngine::add_branch(const AttemptRef& attempt, GstPad* pad) {
  GstElement* pipeline = attempt->pipeline;
  Attempt::Branch branch;
  branch.source_pad = GST_PAD(gst_object_ref(pad));
  const std::string name = gst::pad_name(pad);
  std::string display_name;
  std::string source = "microphone";
  bool track_muted = false;
  if (GstStructure* info = gst::structure_property(G_OBJECT(pad), "participant-info")) {
    branch.identity = gst::string_field(info, "identity");
    branch.participant_sid = gst::string_field(info, "sid");
    display_name = gst::string_field(info, "name");
    gst_structure_free(info);
  }
  if (GstStructure* track = gst::structure_property(G_OBJECT(pad), "track-info")) {
    // The elements write the protocol's own name ("MICROPHONE", "SCREEN_SHARE_AUDIO").
    if (const gchar* source_name = gst_structure_get_string(track, "source")) {
      source = source_name;
      for (char& c : source) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    gboolean value = FALSE;
    if (gst_structure_get_boolean(track, "muted", &value)) track_muted = value;
    gst_structure_free(track);
  }

  if (!name.starts_with("audio")) {
    // Screen share is not played here yet; its video is taken and dropped.
    GstElement* discard = gst_element_factory_make("fakesink", nullptr);
    g_object_set(discard, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(pipeline), discard);
    GstPad* sink = gst_element_get_static_pad(discard, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
    gst_element_sync_state_with_parent(discard);
    branch.elements = {discard};
    std::lock_guard lock(attempt->mutex);
    attempt->branches.push_back(std::move(branch));
    return;
  }

  double volume = 1.0;
  bool muted = false;
  {
    std::lock_guard lock(preferences_mutex_);
    if (auto found = preferences_.volumes.find(branch.identity); found != preferences_.volumes.end()) volume = found->second;
    muted = preferences_.muted.contains(branch.identity);
  }
  GstElement* queue = gst_element_factory_make("queue", nullptr);
  GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
  GstElement* resample = gst_element_factory_make("audioresample", nullptr);
  GstElement* gain = gst_element_factory_make("volume", nullptr);
  GstElement* level = gst_element_factory_make("level", nullptr);
  g_object_set(gain, "volume", volume, "mute", muted, nullptr);
  g_object_set(level, "post-messages", TRUE, "interval", level_interval_ns, nullptr);
  g_object_set_data_full(G_OBJECT(level), identity_key, g_strdup(branch.identity.c_str()), g_free);
  gst_bin_add_many(GST_BIN(pipeline), queue, convert, resample, gain, level, nullptr);
  gst_element_link_many(queue, convert, resample, gain, level, nullptr);
  branch.mixer_pad = gst_element_request_pad_simple(attempt->mixer, "sink_%u");
  GstPad* level_src = gst_element_get_static_pad(level, "src");
  gst_pad_link(level_src, branch.mixer_pad);
  gst_object_unref(level_src);
  for (GstElement* element : {level, gain, resample, convert, queue}) gst_element_sync_state_with_parent(element);
  GstPad* queue_sink = gst_element_get_static_pad(queue, "sink");
  gst_pad_link(pad, queue_sink);
  gst_object_unref(queue_sink);
  branch.elements = {queue, convert, resample, gain, level};
  branch.volume = gain;
  const std::string identity = branch.identity;
  {
    std::lock_guard lock(attempt->mutex);
    attempt->branches.push_back(std::move(branch));
  }
  post_for(attempt, [this, identity, display_name, source, track_muted](Attempt& a) {
    // The new branch is linked now: the mixer asks its inputs again, this one included.
    gst_bin_recalculate_latency(GST_BIN(a.pipeline));
    if (session_->tracks[identity]++ == 0) {
      emit(session_->id, "participant-joined", {{"identity", identity}, {"name", display_name}});
    }
    // What the server said since (a participant update) is newer than the pad's own record.
    if (source == "microphone") {
      const auto known = session_->microphone_muted.find(identity);
      report_microphone(identity, known != session_->microphone_muted.end() ? known->second : track_muted, true);
    }
  });
}

void GstVoiceEngine::remove_producer(Attempt& attempt, const std::string& participant_sid) {
  std::vector<Attempt::Branch> gone;
  {
    std::lock_guard lock(attempt.mutex);
    for (auto it = attempt.branches.begin(); it != attempt.branches.end();) {
      if (it->participant_sid == participant_sid) {
        gone.push_back(std::move(*it));
        it = attempt.branches.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& branch : gone) {
    // The source keeps its pad after the participant leaves; whatever still arrives on it is
    // dropped rather than pushed into an unlinked pad (which would fail the whole source).
    gst_pad_add_probe(branch.source_pad, GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM,
                      [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_DROP; }, nullptr, nullptr);
    if (GstPad* peer = gst_pad_get_peer(branch.source_pad)) {
      gst_pad_unlink(branch.source_pad, peer);
      gst_object_unref(peer);
    }
    for (GstElement* element : branch.elements) {
      gst_element_set_state(element, GST_STATE_NULL);
      gst_bin_remove(GST_BIN(attempt.pipeline), element);
    }
    if (branch.mixer_pad) {
      gst_element_release_request_pad(attempt.mixer, branch.mixer_pad);
      gst_object_unref(branch.mixer_pad);
    }
    gst_object_unref(branch.source_pad);
    if (!branch.volume) continue;
    int& count = session_->tracks[branch.identity];
    if (count > 0 && --count == 0) {
      if (auto found = session_->speaking.find(branch.identity); found != session_->speaking.end()) {
        if (found->second.speaking()) set_speaking(branch.identity, false);
        session_->speaking.erase(found);
      }
      session_->tracks.erase(branch.identity);
      emit(session_->id, "participant-left", {{"identity", branch.identity}});
    }
  }
}

void GstVoiceEngine::request_stats() {
  if (!session_ || !session_->attempt || !session_->connected) return;
  AttemptRef attempt = session_->attempt;
  std::lock_guard lock(attempt->mutex);
  for (auto [webrtcbin, publisher] : {std::pair{attempt->publisher_webrtcbin, true}, std::pair{attempt->subscriber_webrtcbin, false}}) {
    if (!webrtcbin) continue;
    struct Request {
      GstVoiceEngine* engine;
      AttemptRef attempt;
      bool publisher;
    };
    auto* request = new Request{this, attempt, publisher};
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* p, gpointer data) {
          auto* r = static_cast<Request*>(data);
          if (gst_promise_wait(p) == GST_PROMISE_RESULT_REPLIED) {
            if (const GstStructure* reply = gst_promise_get_reply(p)) {
              std::shared_ptr<GstStructure> copy(gst_structure_copy(reply), gst_structure_free);
              post_for(r->attempt, [engine = r->engine, attempt = r->attempt, copy, publisher = r->publisher](Attempt&) {
                engine->take_stats(attempt, copy.get(), publisher);
              });
            }
          }
        },
        request, [](gpointer data) { delete static_cast<Request*>(data); });
    g_signal_emit_by_name(webrtcbin, "get-stats", nullptr, promise);
    gst_promise_unref(promise);
  }
}

void GstVoiceEngine::take_stats(const AttemptRef&, const GstStructure* stats, bool publisher) {
  Session& session = *session_;
  std::uint64_t received = 0;
  std::uint64_t lost = 0;
  double fraction_lost = -1;
  gst::for_each_stats_entry(stats, [&](const GstStructure* entry, GstWebRTCStatsType type) {
    if (!publisher && type == GST_WEBRTC_STATS_INBOUND_RTP) {
      received += gst::uint64_field(entry, "packets-received");
      lost += gst::uint64_field(entry, "packets-lost");
    } else if (publisher && type == GST_WEBRTC_STATS_REMOTE_INBOUND_RTP) {
      double value = 0;
      if (gst_structure_get_double(entry, "fraction-lost", &value)) fraction_lost = std::max(fraction_lost, value);
    }
  });
  std::string quality;
  if (publisher) {
    if (fraction_lost < 0) return;
    quality = quality_from_loss(1000, static_cast<std::uint64_t>(std::lround(fraction_lost * 1000)));
  } else {
    const std::uint64_t new_received = received >= session.received ? received - session.received : received;
    const std::uint64_t new_lost = lost >= session.lost ? lost - session.lost : 0;
    session.received = received;
    session.lost = lost;
    quality = quality_from_loss(new_received + new_lost, new_lost);
    if (quality == "unknown") return;
  }
  if (quality != session.quality) {
    session.quality = quality;
    emit(session.id, "quality", {{"quality", quality}});
  }
}

void GstVoiceEngine::on_pad_added(GstElement*, GstPad* pad, gpointer data) {
  const AttemptRef& attempt = *static_cast<AttemptRef*>(data);
  if (!attempt->live || GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  attempt->engine->add_branch(attempt, pad);
}

void GstVoiceEngine::on_producer_removed(GObject*, const gchar* peer, GstStructure*, gpointer data) {
  const AttemptRef& attempt = *static_cast<AttemptRef*>(data);
  if (!attempt->live || !peer) return;
  post_for(attempt, [engine = attempt->engine, sid = std::string(peer)](Attempt& a) {
    engine->remove_producer(a, sid);
  });
}

bool GstVoiceEngine::close_if_orphaned(const AttemptRef& attempt, GObject* signaller, const std::string& state) {
  if (attempt->live) return false;
  if (state.empty() || state == "server-disconnected") return true;
  // Stopping waits on the element's own runtime, which this callback runs on: the engine's
  // thread does it.
  g_object_ref(signaller);
  std::thread([signaller] {
    with_stop_repeated({signaller}, [signaller] {
      gboolean handled = FALSE;
      g_signal_emit_by_name(signaller, "stop", &handled);
    });
    g_object_unref(signaller);
  }).detach();
  return true;
}

void GstVoiceEngine::on_signaller_error(GObject* signaller, const gchar*, gpointer data) {
  (*static_cast<AttemptRef*>(data))->settle(signaller);
}

void GstVoiceEngine::on_publisher_state(GObject* signaller, GParamSpec*, gpointer data) {
  const AttemptRef& attempt = *static_cast<AttemptRef*>(data);
  const std::string state = gst::enum_nick_property(signaller, "connection-state");
  if (state != "server-disconnected") attempt->settle(signaller);
  if (close_if_orphaned(attempt, signaller, state)) return;
  if (state == "published") {
    post_for(attempt, [engine = attempt->engine](Attempt& a) { engine->on_published(a); });
  }
}

void GstVoiceEngine::on_subscriber_state(GObject* signaller, GParamSpec*, gpointer data) {
  const AttemptRef& attempt = *static_cast<AttemptRef*>(data);
  const std::string state = gst::enum_nick_property(signaller, "connection-state");
  if (state != "server-disconnected") attempt->settle(signaller);
  close_if_orphaned(attempt, signaller, state);
}

// The element's own words: the WebRTC elements put the useful line ("Signalling error: ...
// 401 Unauthorized") on the second line of the debug text, before a stack trace.
std::string error_text(GstMessage* message) {
  GError* error = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  std::string text = error ? error->message : "unknown error";
  if (debug) {
    std::string_view detail = debug;
    if (const auto newline = detail.find('\n'); newline != std::string_view::npos) {
      detail.remove_prefix(newline + 1);
      detail = detail.substr(0, detail.find('\n'));
      if (!detail.empty()) text = std::string(detail);
    }
  }
  g_clear_error(&error);
  g_free(debug);
  return text;
}

void offer_loopback(GstElement* webrtcbin) {
  GObject* ice = nullptr;
  g_object_get(webrtcbin, "ice-agent", &ice, nullptr);
  if (!ice) return;
  NiceAgent* agent = nullptr;
  g_object_get(ice, "agent", &agent, nullptr);
  if (agent) {
    NiceAddress address;
    nice_address_init(&address);
    if (nice_address_set_from_string(&address, "127.0.0.1")) nice_agent_add_local_address(agent, &address);
    g_object_unref(agent);
  }
  g_object_unref(ice);
}

void keep_webrtcbin(const AttemptRef& attempt, GstElement* webrtcbin, bool publisher) {
  if (attempt->engine->loopback_candidate()) offer_loopback(webrtcbin);
  std::lock_guard lock(attempt->mutex);
  GstElement*& slot = publisher ? attempt->publisher_webrtcbin : attempt->subscriber_webrtcbin;
  if (slot) gst_object_unref(slot);
  slot = GST_ELEMENT(gst_object_ref(webrtcbin));
}

void GstVoiceEngine::on_publisher_webrtcbin(GObject*, const gchar*, GstElement* webrtcbin, gpointer data) {
  const AttemptRef& attempt = *static_cast<AttemptRef*>(data);
  if (attempt->live) keep_webrtcbin(attempt, webrtcbin, true);
}

void GstVoiceEngine::on_subscriber_webrtcbin(GObject*, const gchar*, GstElement* webrtcbin, gpointer data) {
  const AttemptRef& attempt = *static_cast<AttemptRef*>(data);
  g_object_set(webrtcbin, "latency", receive_latency_ms, nullptr);
  if (attempt->live) keep_webrtcbin(attempt, webrtcbin, false);
}

gboolean GstVoiceEngine::on_payloader_setup(GstElement*, const gchar*, const gchar*, GstElement* payloader, gpointer) {
  // Each outgoing voice packet carries its level, which is how other clients see who speaks.
  // Id 1 is where the sink puts its congestion-control extension.
  if (GstRTPHeaderExtension* extension =
          gst_rtp_header_extension_create_from_uri("urn:ietf:params:rtp-hdrext:ssrc-audio-level")) {
    gst_rtp_header_extension_set_id(extension, 2);
    g_signal_emit_by_name(payloader, "add-extension", extension);
    gst_object_unref(extension);
  }
  return FALSE;
}

gboolean GstVoiceEngine::on_bus_message(GstBus*, GstMessage* message, gpointer data) {
  const AttemptRef attempt = *static_cast<AttemptRef*>(data);
  GstVoiceEngine* engine = attempt->engine;
  if (!attempt->live || !engine->session_ || engine->session_->attempt != attempt) return G_SOURCE_CONTINUE;
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
      engine->on_error(*attempt, error_text(message));
      break;
    }
    case GST_MESSAGE_LATENCY:
      // A voice joined or left: the sinks must wait for what the mixer now waits for.
      gst_bin_recalculate_latency(GST_BIN(attempt->pipeline));
      break;
    case GST_MESSAGE_ELEMENT: {
      const GstStructure* structure = gst_message_get_structure(message);
      if (!structure || !gst_structure_has_name(structure, "level")) break;
      const auto* identity = static_cast<const char*>(g_object_get_data(G_OBJECT(GST_MESSAGE_SRC(message)), identity_key));
      if (!identity) break;
      if (auto db = gst::loudest_rms(structure)) engine->on_level(*attempt, identity, *db);
      break;
    }
    default:
      break;
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

std::unique_ptr<VoiceEngine> create_gstreamer_voice_engine(bridge::EventSink& events, EngineOptions options) {
  return std::make_unique<GstVoiceEngine>(events, options);
}

}  // namespace quorvel::media
