/*
 * Assembles and runs the service. The constructor opens the data folder and database, loads the
 * signing keys and seeds the legal catalog. It then builds the hub and the domain Services,
 * registers the route tables on the frontend, and creates the HTTP server with the hub socket and
 * streamed upload endpoints. Order matters because parts are wired together as they are built, and
 * the authenticate lambda reads services_, which is set only after the hub receives it. start and
 * stop bring the running parts up and down; run_restrict_account reuses open_data_folder for the
 * offline admin command.
 */
#include "service.hpp"

#include <sys/stat.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "contract/limits.hpp"
#include "domain/accounts/accounts.hpp"
#include "domain/accounts/access_tokens.hpp"
#include "domain/accounts/sessions.hpp"
#include "domain/common/crypto.hpp"
#include "domain/downloads/downloads.hpp"
#include "domain/friends/friends.hpp"
#include "domain/legal/legal.hpp"
#include "domain/routes.hpp"
#include "domain/servers/server_domain.hpp"
#include "domain/conversations/conversations.hpp"
#include "domain/voice/voice_routes.hpp"
#include "http/frontend.hpp"
#include "store/migrations.hpp"

namespace quorvel {

namespace {

// Reads the whole file as bytes; an unreadable file throws with its path.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

std::unique_ptr<store::Database> open_data_folder(const std::filesystem::path& data_dir) {
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) throw std::runtime_error("cannot create the data folder " + data_dir.string() + ": " + ec.message());
  ::chmod(data_dir.c_str(), 0700);
  auto db = store::Database::open(data_dir / "quorvel.db");
  // Migrations run on every open, so the service and the admin subcommand both see the current
  // schema.
  auto session = db->session();
  store::migrate(session);
  return db;
}

Service::Service(ServiceSettings settings, domain::Clock clock) : settings_(std::move(settings)) {
  domain::init_crypto();
  if (settings_.web_root && !std::filesystem::is_regular_file(*settings_.web_root / "index.html")) {
    throw std::runtime_error("the web root " + settings_.web_root->string() + " has no index.html (build the interface first)");
  }
  db_ = open_data_folder(settings_.data_dir);

  // load_signing_key gets true only for the default path in the data folder, the case the usage
  // text describes as created if missing.
  auto key_file = settings_.signing_key_file.value_or(settings_.data_dir / "signing-key");
  tokens_ = std::make_unique<domain::AccessTokens>(domain::load_signing_key(key_file, !settings_.signing_key_file),
                                                   settings_.lifetimes.access_token, clock);

  // Forms and links of the file store are signed with a key of their own, made on first start.
  storage_ = std::make_unique<domain::storage::LocalStore>(
      settings_.data_dir / "storage", domain::load_signing_key(settings_.data_dir / "storage-key", true), clock);

  // Either catalog is parsed and seeded on every start, in a session closed before the hub is
  // built.
  auto catalog = settings_.legal_documents_file ? read_file(*settings_.legal_documents_file)
                                                : std::string(domain::builtin_legal_catalog());
  {
    auto documents = domain::parse_legal_catalog(catalog);
    auto session = db_->session();
    domain::seed_legal_documents(session, documents);
  }

  // Reads services_ through this, which is still null here; it must not be called before services_
  // is assigned two lines below.
  auto authenticate = [this](const http::Request& request) { return domain::authenticate_bearer(*services_, request); };
  hub_ = std::make_shared<hub::Hub>(*db_, authenticate, group_access_, settings_.hub);
  // group_access_ is handed to both the hub and Services; the route registrations below are where
  // features fill its hooks.
  services_ = std::make_unique<domain::Services>(
      domain::Services{*db_, *tokens_, settings_.lifetimes, clock, *hub_, group_access_, *hub_, storage_.get()});
  api_ = std::make_unique<http::Router>(authenticate);
  domain::add_auth_routes(*api_, *services_);
  domain::add_user_routes(*api_, *services_);
  domain::add_legal_routes(*api_, *services_);
  domain::add_server_domain_routes(*api_, *services_, server_events_);
  domain::add_friend_routes(*api_, *services_);
  domain::add_conversation_routes(*api_, *services_);
  // Voice exists only with a LiveKit URL; parse_command_line refuses the URL without
  // --livekit-keys, which is why the keys file is dereferenced without a check.
  if (settings_.livekit_url) {
    domain::voice::LiveKitConfig livekit;
    livekit.url = *settings_.livekit_url;
    livekit.http_url = domain::voice::livekit_http_url(livekit.url);
    std::tie(livekit.api_key, livekit.api_secret) = domain::voice::read_livekit_keys(*settings_.livekit_keys_file);
    if (settings_.ice_servers_file) livekit.ice_servers = domain::voice::read_ice_servers(*settings_.ice_servers_file);
    voice_ = std::make_unique<domain::voice::Voice>(*services_, std::move(livekit), settings_.livekit_reconcile_interval);
  }
  // Added with a null Voice too, so the endpoints exist and can answer as unavailable.
  domain::voice::add_voice_routes(*api_, *services_, server_events_, voice_.get());
  domain::voice::add_conversation_voice_routes(*api_, *services_, voice_.get());

  frontend_ = std::make_unique<http::Frontend>(settings_.allowed_origins, settings_.web_root);
  frontend_->mount("/api", *api_);
  frontend_->mount("/downloads/desktop", [releases = std::make_shared<const domain::ReleaseFolder>(settings_.release_dir)](
                                             const http::Request& request, std::string_view path) {
    return releases->serve(request, path);
  });
  if (voice_) {
    frontend_->mount("/livekit/webhook", [voice = voice_.get()](const http::Request& request, std::string_view path) {
      // Only the mount point itself is the webhook; any deeper path answers 404.
      if (!path.empty() && path != "/") {
        http::Response missing;
        missing.status = 404;
        return missing;
      }
      return voice->handle_webhook(request);
    });
  }
  frontend_->mount(domain::storage::LocalStore::kMount, [store = storage_.get()](const http::Request& request, std::string_view path) {
    return store->serve(request, path);
  });
  // Storage accepts the same origins as the frontend.
  storage_->set_origin_check([frontend = frontend_.get()](const std::string& origin) { return frontend->origin_allowed(origin); });
  hub_routes_ = std::make_unique<http::Router>(authenticate);
  hub_->add_routes(*hub_routes_);
  frontend_->mount("/hubs", *hub_routes_);

  http::ServerOptions options;
  options.address = settings_.listen_address;
  options.port = settings_.port;
  options.body_limit = settings_.max_body_bytes;
  options.read_timeout = settings_.read_timeout;
  options.threads = settings_.threads;
  server_ = std::make_unique<http::Server>(options, [frontend = frontend_.get()](const http::Request& request) {
    return frontend->handle(request);
  });
  // Hub WebSocket upgrades are registered on the server itself, not on the frontend.
  server_->add_socket_endpoint("/hubs/chat", [hub = hub_.get()](const http::Request& request) { return hub->upgrade(request); });
  // Uploads stream to disk as they arrive: the largest attachment plus its form.
  server_->add_streamed_endpoint(domain::storage::LocalStore::kUploadPath,
                                 contract::kAttachmentMaxBytes + domain::storage::LocalStore::kFormOverhead,
                                 [store = storage_.get()](const http::Request& head) { return store->open_upload(head); });
}

// Stops before members are destroyed; stop therefore also runs when the owner already called it.
Service::~Service() { stop(); }

void Service::start() {
  server_->start();
  // The origin needs the real port, known only after the server starts, since port 0 picks a free
  // one.
  storage_->set_origin(origin());
  hub_->start();
  if (voice_) voice_->start();
}

void Service::stop() {
  // The hub says goodbye (clients may reconnect) before the network threads go.
  if (voice_) voice_->stop();
  if (hub_) hub_->stop();
  if (server_) server_->stop();
}

unsigned short Service::port() const { return server_->port(); }

std::string Service::origin() const {
  const auto& address = settings_.listen_address;
  bool ipv6 = address.find(':') != std::string::npos;
  return "http://" + (ipv6 ? "[" + address + "]" : address) + ":" + std::to_string(port());
}

int run_restrict_account(const RestrictAccountCommand& command, std::ostream& out, std::ostream& err) {
  try {
    auto db = open_data_folder(command.data_dir);
    auto session = db->session();
    // Lookup and update share one transaction, committed only after the update ran; an early
    // return or exception leaves it uncommitted.
    store::Transaction tx(session);
    auto account = domain::find_account_by_any(session, command.user);
    if (!account) {
      err << "no account matches '" << command.user << "'\n";
      return 1;
    }
    if (command.lift) {
      session.statement("UPDATE users SET platform_restricted_at = NULL, platform_restriction_reason = NULL WHERE id = ?1")
          .bind(1, account->id)
          .run();
    } else {
      session.statement("UPDATE users SET platform_restricted_at = ?2, platform_restriction_reason = ?3 WHERE id = ?1")
          .bind(1, account->id)
          .bind(2, domain::iso8601(std::chrono::system_clock::now()))
          .bind(3, command.reason)
          .run();
    }
    tx.commit();
    out << "account " << account->username << " (" << account->id << ") "
        << (command.lift ? "is no longer restricted" : "is now restricted platform-wide") << "\n";
    return 0;
  } catch (const std::exception& error) {
    err << "restrict-account failed: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace quorvel
