#pragma once

#include "domain/roles/permissions.hpp"
#include "domain/servers/servers.hpp"
#include "http/router.hpp"
#include "store/database.hpp"

namespace quorvel::domain {

// The signed-in caller as a member of the route's `{serverId}` server: what a server route
// checks before anything else. An outsider and a missing server both get 404
// `moderation.server_not_found`, so ids cannot be probed; a member without `required` gets 403
// `messages.operation_forbidden`. The errors are thrown as `http::ApiError`, which the router
// turns into the response.
MemberView caller_as_member(store::Session& session, const http::RequestContext& ctx);
MemberView caller_as_member(store::Session& session, const http::RequestContext& ctx, Permission required);

}  // namespace quorvel::domain
