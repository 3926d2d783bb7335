#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "domain/services.hpp"
#include "hub/options.hpp"

namespace quorvel {

// The host's own page origin: always allowed to call the API across origins.
inline constexpr const char* kHostOrigin = "quorvel-app://localhost";

struct ServiceSettings {
  std::string listen_address = "127.0.0.1";
  unsigned short port = 47615;
  std::filesystem::path data_dir;
  std::optional<std::filesystem::path> web_root;
  // Where the token signing key lives; by default "signing-key" in the data folder, created on
  // first start.
  std::optional<std::filesystem::path> signing_key_file;
  // A catalog file replacing the built-in legal documents.
  std::optional<std::filesystem::path> legal_documents_file;
  // Where desktop releases are published for /downloads/desktop; without it none is offered.
  std::optional<std::filesystem::path> release_dir;
  domain::Lifetimes lifetimes;
  std::vector<std::string> allowed_origins{kHostOrigin};
  std::size_t max_body_bytes = 1024 * 1024;
  std::chrono::seconds read_timeout{30};
  int threads = 4;
  hub::HubOptions hub;
  // Voice: the LiveKit server rooms are made on, and the file holding its API key and secret.
  // Without a URL voice is switched off and joins answer 503.
  std::optional<std::string> livekit_url;
  std::optional<std::filesystem::path> livekit_keys_file;
  // ICE servers handed to voice clients (a JSON list of {urls, username?, credential?}).
  std::optional<std::filesystem::path> ice_servers_file;
  // How often the voice occupancy is checked against LiveKit's own list of participants.
  std::chrono::seconds livekit_reconcile_interval{60};
};

struct RestrictAccountCommand {
  std::filesystem::path data_dir;
  std::string user;
  std::optional<std::string> reason;
  bool lift = false;
};

struct HelpCommand {
  std::string text;
};

using Command = std::variant<ServiceSettings, RestrictAccountCommand, HelpCommand>;

// Throws std::invalid_argument with a message fit for the user on any bad flag or value.
Command parse_command_line(const std::vector<std::string>& args);

// $XDG_DATA_HOME/quorvel-service, or ~/.local/share/quorvel-service.
std::filesystem::path default_data_dir();

std::string usage();

}  // namespace quorvel
