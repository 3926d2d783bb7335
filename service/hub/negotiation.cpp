/*
 * Handles the two steps by which a client connects. A POST to negotiate stores a pending
 * negotiation keyed by a token. The WebSocket upgrade then authenticates the caller and claims
 * that negotiation to reuse its connection id. Pending negotiations live in `negotiations_` under
 * `mutex_` and expire after `negotiation_lifetime`.
 */
#include "hub/hub.hpp"

#include "domain/common/crypto.hpp"
#include "http/api_error.hpp"
#include "hub/connection.hpp"

namespace quorvel::hub {

using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

void Hub::add_routes(http::Router& router) {
  router.add("POST", "/chat/negotiate", [this](http::RequestContext& ctx) {
    auto version = ctx.query("negotiateVersion");
    Negotiation negotiation{ctx.user_id(), domain::random_token(16),
                            SteadyClock::now() + options_.negotiation_lifetime};
    // Version 0 clients get no separate token and come back with the connection id itself; later
    // versions get a separate random token.
    std::string token = version == "0" ? negotiation.connection_id : domain::random_token(24);
    {
      std::lock_guard lock(mutex_);
      auto now = SteadyClock::now();
      // Expired entries are swept on every negotiate, so the cap counts only live ones; with the
      // default cap of 10000, a request arriving when 10000 are pending gets 503.
      std::erase_if(negotiations_, [now](const auto& entry) { return entry.second.expires <= now; });
      if (negotiations_.size() >= options_.max_pending_negotiations) {
        throw http::ApiError(503, "hub.busy", "Too many connections are being set up; try again shortly.");
      }
      negotiations_.emplace(token, negotiation);
    }
    json answer{{"connectionId", negotiation.connection_id},
                {"availableTransports", json::array({{{"transport", "WebSockets"}, {"transferFormats", {"Text"}}}})}};
    if (version != "0") {
      answer["connectionToken"] = token;
      answer["negotiateVersion"] = 1;
    } else {
      answer["negotiateVersion"] = 0;
    }
    return http::Reply(answer);
  });
}

http::UpgradeDecision Hub::upgrade(const http::Request& request) {
  // Browsers cannot set headers on a WebSocket, so the token also comes as a query parameter.
  http::Request authenticated = request;
  auto query_token = http::query_parameter(request.query, "access_token");
  if (!query_token.empty()) {
    // Any existing authorization header is removed, so the query token alone decides who the
    // caller is.
    std::erase_if(authenticated.headers, [](const auto& header) { return header.first == "authorization"; });
    authenticated.headers.emplace_back("authorization", "Bearer " + query_token);
  }
  std::string user_id;
  try {
    user_id = authenticate_(authenticated);
  } catch (const http::ApiError& error) {
    return http::error_response(error);
  }

  std::string connection_id;
  auto token = http::query_parameter(request.query, "id");
  if (!token.empty()) {
    std::lock_guard lock(mutex_);
    auto found = negotiations_.find(token);
    // A token works once, only before it expires, and only for the user who negotiated it; it is
    // then erased.
    if (found == negotiations_.end() || found->second.expires <= SteadyClock::now() || found->second.user_id != user_id) {
      return http::error_response(http::ApiError(404, "hub.connection_not_found", "No such connection: negotiate again."));
    }
    connection_id = found->second.connection_id;
    negotiations_.erase(found);
  } else {
    // Without an id the client skipped negotiation, so a fresh connection id is made.
    connection_id = domain::random_token(16);
  }
  return std::make_shared<HubConnection>(weak_from_this(), user_id, connection_id, options_.max_record_bytes);
}

}  // namespace quorvel::hub
