#pragma once

#include "domain/services.hpp"
#include "http/router.hpp"

namespace quorvel::domain {

// Each concern adds its endpoints to the API route table.
void add_auth_routes(http::Router& router, Services& services);
void add_user_routes(http::Router& router, Services& services);
void add_legal_routes(http::Router& router, Services& services);

}  // namespace quorvel::domain
