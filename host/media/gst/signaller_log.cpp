#include "media/gst/signaller_log.hpp"

#include <gst/gst.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace quorvel::media::gst {
namespace {

constexpr const char* category_name = "webrtc-livekit-signaller";

struct Watches {
  std::mutex mutex;
  std::map<GObject*, std::shared_ptr<SignallerLineHandler>> handlers;
  // The default output was replaced by the reader, which passes everything on except the
  // signaller's debug lines nobody asked to see.
  bool forwarding = false;
  bool show_signaller_debug = false;
};

Watches& watches() {
  static auto* instance = new Watches;
  return *instance;
}

void read_line(GstDebugCategory* category, GstDebugLevel level, const gchar* file, const gchar* function,
               gint line, GObject* object, GstDebugMessage* message, gpointer) {
  Watches& w = watches();
  const bool ours = std::strcmp(gst_debug_category_get_name(category), category_name) == 0;
  if (w.forwarding && (!ours || level <= GST_LEVEL_WARNING || w.show_signaller_debug)) {
    gst_debug_log_default(category, level, file, function, line, object, message, nullptr);
  }
  if (!ours || level != GST_LEVEL_DEBUG || !object) return;
  std::shared_ptr<SignallerLineHandler> handler;
  {
    std::lock_guard lock(w.mutex);
    const auto found = w.handlers.find(object);
    if (found == w.handlers.end()) return;
    handler = found->second;
  }
  if (const gchar* text = gst_debug_message_get(message)) (*handler)(text);
}

void start_reading() {
  static std::once_flag once;
  std::call_once(once, [] {
    Watches& w = watches();
    const char* requested = std::getenv("GST_DEBUG");
    w.show_signaller_debug = requested && std::strstr(requested, "signaller");
    // A debug file named in the environment belongs to the default output's own data, which
    // cannot be passed on: the default then stays as it is and also shows the signaller's lines.
    if (!std::getenv("GST_DEBUG_FILE")) w.forwarding = gst_debug_remove_log_function(gst_debug_log_default) > 0;
    gst_debug_add_log_function(read_line, nullptr, nullptr);
    gst_debug_set_active(TRUE);
    if (!w.show_signaller_debug) gst_debug_set_threshold_for_name(category_name, GST_LEVEL_DEBUG);
  });
}

}  // namespace

void watch_signaller(GObject* signaller, SignallerLineHandler handler) {
  start_reading();
  std::lock_guard lock(watches().mutex);
  watches().handlers[signaller] = std::make_shared<SignallerLineHandler>(std::move(handler));
}

void unwatch_signaller(GObject* signaller) {
  std::lock_guard lock(watches().mutex);
  watches().handlers.erase(signaller);
}

}  // namespace quorvel::media::gst
