#pragma once

#include <chrono>
#include <cstddef>

namespace quorvel::hub {

struct HubOptions {
  // The service pings every connection this often...
  std::chrono::milliseconds keep_alive{15000};
  // ...and drops one it heard nothing from for this long.
  std::chrono::milliseconds client_timeout{30000};
  // A connection must finish the protocol handshake within this time.
  std::chrono::milliseconds handshake_timeout{15000};
  // How often the accounts behind open connections are checked for a platform-wide
  // restriction made outside this process (the admin subcommand).
  std::chrono::milliseconds restriction_check{15000};
  // A negotiated connection token must be used within this time.
  std::chrono::milliseconds negotiation_lifetime{60000};
  std::size_t max_record_bytes = 64 * 1024;
  std::size_t max_pending_negotiations = 10000;
};

}  // namespace quorvel::hub
