#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "domain/accounts/accounts.hpp"
#include "domain/services.hpp"
#include "http/api_error.hpp"
#include "http/message.hpp"

namespace quorvel::domain {

// Issues an access token and a refresh token of a new family: the AuthResult the client stores.
nlohmann::json start_session(Services& services, store::Session& session, const Account& account);

// Exchanges a refresh token for a new pair. Each refresh token works once; presenting one that
// was already exchanged means it leaked, so its whole family is revoked.
nlohmann::json rotate_refresh_token(Services& services, const std::string& token);

// One-time code, valid for the handoff lifetime, that signs the same user in elsewhere.
nlohmann::json create_handoff_code(Services& services, const std::string& user_id);
nlohmann::json exchange_handoff_code(Services& services, const std::string& code);

// The bearer check of every signed-in route: gives the user id or throws 401/403.
std::string authenticate_bearer(Services& services, const http::Request& request);

http::ApiError platform_restricted_error();

}  // namespace quorvel::domain
