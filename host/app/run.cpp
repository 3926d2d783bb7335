#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/startup.hpp"
#include "config/app_config.hpp"
#include "config/build_settings.hpp"
#include "media/voice_engine.hpp"

namespace quorvel::app {

// Wires the start-up sequence to the desktop's application object; linked only into the
// executable so that the sequence itself stays testable without a display.
int run(int argc, char** argv) {
  if (!config::build::development) {
    // WebKit opens a remote inspector for anyone who sets these; a release build never does.
    unsetenv("WEBKIT_INSPECTOR_SERVER");
    unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return run_host(
      arguments,
      [&](platform::ApplicationOptions options) {
        return platform::create_application(argc, argv, options);
      },
      &config::build_context,
      [](bridge::EventSink& events) {
        media::EngineOptions options;
        // A loopback-only sandbox (the window tests) has no interface libnice would use.
        const char* loopback = std::getenv("QUORVEL_MEDIA_LOOPBACK_CANDIDATE");
        options.loopback_candidate = config::build::development && loopback && std::string_view(loopback) == "1";
        return media::create_gstreamer_voice_engine(events, options);
      });
}

}  // namespace quorvel::app
