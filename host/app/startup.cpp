#include "app/startup.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "app/arguments.hpp"
#include "app/services.hpp"
#include "config/app_config.hpp"
#include "config/build_settings.hpp"

namespace quorvel::app {

int run_host(std::span<const std::string_view> arguments, const ApplicationFactory& factory,
             const ContextBuilder& build_context) {
  const bool hidden = has_hidden_argument(arguments);

  platform::ApplicationOptions options;
  options.automation = config::build::development && has_automation_argument(arguments);
  auto application = factory(options);

  for (auto& service : host_services()) application->register_service(std::move(service));

  application->set_setup([hidden](platform::Application& app) -> std::optional<std::string> {
    if (hidden) {
      platform::Window* window = app.window("main");
      if (window && window->is_web_view_window()) window->hide();
    }
    return std::nullopt;
  });

  std::string error;
  auto context = build_context_on_dedicated_thread(build_context, error);
  if (!context) {
    std::fprintf(stderr, "%s: %s\n", context_failure_diagnostic, error.c_str());
    return context_failure_status;
  }
  return application->run(*context);
}

}  // namespace quorvel::app
