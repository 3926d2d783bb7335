#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace quorvel::domain::voice {

// Where voice rooms live and how the service proves itself to LiveKit. Read once at start-up;
// every reader throws std::runtime_error with a message fit for the operator.
struct LiveKitConfig {
  std::string url;       // ws:// or wss://, handed to clients
  std::string http_url;  // the same server for its HTTP API (http:// or https://)
  std::string api_key;
  std::string api_secret;
  nlohmann::json ice_servers = nlohmann::json::array();
};

// LiveKit's own key-file format: "<key>: <secret>" lines; the first one is used. The file must
// not be readable by group or others, since the secret mints room access for anyone.
std::pair<std::string, std::string> read_livekit_keys(const std::filesystem::path& file);

// A JSON list of {urls: [..] | "..", username?, credential?}; answered as given after checking it.
nlohmann::json read_ice_servers(const std::filesystem::path& file);

// The HTTP address of the server behind a ws:// or wss:// URL, without a trailing slash.
std::string livekit_http_url(const std::string& ws_url);

}  // namespace quorvel::domain::voice
