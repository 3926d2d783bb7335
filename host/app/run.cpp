#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/startup.hpp"
#include "config/app_config.hpp"
#include "config/build_settings.hpp"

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
      &config::build_context);
}

}  // namespace quorvel::app
