/*
 * Lists the host services to start from the desktop facilities the application reports; a missing
 * facility leaves its service out, while global-shortcut is always listed. Each start receives the
 * context.
 */
#include "app/services.hpp"

namespace quorvel::app {

std::vector<platform::HostService> host_services(platform::Application& application,
                                                 bridge::EventSink& events) {
  const platform::DesktopServices desktop = application.desktop();
  std::vector<platform::HostService> services;
  if (desktop.deep_links) {
    services.push_back({"deep-link", [links = desktop.deep_links, &events](const config::Context& context) {
      links->start(context.deep_link_schemes, events);
    }});
  }
  if (desktop.notifier) {
    services.push_back({"notification", [notifier = desktop.notifier](const config::Context& context) {
      notifier->start(context.identity.product_name);
    }});
  }
  // Global shortcuts start with none registered; the interface registers push-to-talk itself.
  services.push_back({"global-shortcut", [](const config::Context&) {}});
  if (desktop.autostart) {
    services.push_back({"autostart", [autostart = desktop.autostart](const config::Context& context) {
      // Start at login passes `--hidden`, which has_hidden_argument detects on the next start.
      autostart->configure(context.identity.product_name, {"--hidden"});
    }});
  }
  return services;
}

}  // namespace quorvel::app
