#pragma once
// The ICE servers of a voice join in the form the WebRTC elements take: one STUN address
// ("stun://host:port") and TURN addresses with their credentials inside
// ("turn://user:password@host:port?transport=udp"). Without any server the elements get no
// STUN server at all, never a public default.
#include <optional>
#include <string>
#include <vector>

#include "media/voice_engine.hpp"

namespace quorvel::media {

struct ElementIceServers {
  std::optional<std::string> stun;
  std::vector<std::string> turn;
};

// Throws VoiceError for an address that is not a stun:, turn: or turns: URL of a plain host, or
// a TURN address without both username and credential.
ElementIceServers element_ice_servers(const std::vector<IceServer>& servers);

}  // namespace quorvel::media
