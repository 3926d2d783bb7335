#pragma once
#include <vector>

#include "bridge/events.hpp"
#include "platform/application.hpp"

namespace quorvel::app {

// The host services in the order they are registered on the application: deep links,
// desktop notifications, global shortcuts, start at login, the updater.
std::vector<platform::HostService> host_services(platform::Application& application,
                                                 bridge::EventSink& events);

}  // namespace quorvel::app
