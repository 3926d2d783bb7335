#pragma once

#include <memory>
#include <string>

#include "domain/common/clock.hpp"
#include "domain/servers/server_events.hpp"
#include "domain/storage/local_store.hpp"
#include "domain/services.hpp"
#include "http/frontend.hpp"
#include "http/router.hpp"
#include "http/server.hpp"
#include "hub/hub.hpp"
#include "domain/voice/voice.hpp"
#include "settings.hpp"

namespace quorvel {

// The whole service in one object: storage, route tables, the listening server. Tests start it
// in-process on port 0; main() runs it until a signal arrives.
class Service {
 public:
  // Prepares the data folder, database, signing key and legal catalog; throws std::exception
  // with a readable message when any of them is unusable.
  explicit Service(ServiceSettings settings, domain::Clock clock = domain::system_clock());
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  void start();
  void stop();
  unsigned short port() const;
  // "http://127.0.0.1:PORT"
  std::string origin() const;

  const ServiceSettings& settings() const { return settings_; }
  domain::Services& services() { return *services_; }
  http::Server& server() { return *server_; }
  // Where the server domain announces changes; the realtime hub listens here.
  domain::ServerEvents& server_events() { return server_events_; }
  hub::Hub& hub() { return *hub_; }
  // Features fill these when they register their routes; tests may fill them directly.
  hub::GroupAccess& group_access() { return group_access_; }
  // Null when no LiveKit server is configured.
  domain::voice::Voice* voice() { return voice_.get(); }

 private:
  ServiceSettings settings_;
  std::unique_ptr<store::Database> db_;
  std::unique_ptr<domain::AccessTokens> tokens_;
  std::unique_ptr<domain::storage::LocalStore> storage_;
  hub::GroupAccess group_access_;
  std::shared_ptr<hub::Hub> hub_;
  std::unique_ptr<domain::Services> services_;
  domain::ServerEvents server_events_;
  std::unique_ptr<domain::voice::Voice> voice_;
  std::unique_ptr<http::Router> api_;
  std::unique_ptr<http::Router> hub_routes_;
  std::unique_ptr<http::Frontend> frontend_;
  std::unique_ptr<http::Server> server_;
};

// Opens (and migrates) the database in a data folder, creating the folder with mode 0700.
std::unique_ptr<store::Database> open_data_folder(const std::filesystem::path& data_dir);

// The admin subcommand: sets or lifts a platform-wide restriction. Gives the exit status and
// prints what it did (or why it could not) to the given streams.
int run_restrict_account(const RestrictAccountCommand& command, std::ostream& out, std::ostream& err);

}  // namespace quorvel
