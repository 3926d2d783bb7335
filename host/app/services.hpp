#pragma once
#include <vector>

#include "platform/application.hpp"

namespace quorvel::app {

// The host services in the order they are registered on the application: deep links,
// desktop notifications, global shortcuts, start at login, the updater. Each is added here as
// it is built.
std::vector<platform::HostService> host_services();

}  // namespace quorvel::app
