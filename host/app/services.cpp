#include "app/services.hpp"

namespace quorvel::app {

std::vector<platform::HostService> host_services() {
  return {};
}

}  // namespace quorvel::app
