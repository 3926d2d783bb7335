#pragma once

#include <string>
#include <vector>

#include "domain/servers/server_events.hpp"
#include "domain/services.hpp"
#include "http/router.hpp"

namespace quorvel::domain {

// Servers, their channels and categories, roles and permission overrides, and invites. Also
// routes the domain's announcements to the realtime hub and fills the hub's server and channel
// group checks.
void add_server_domain_routes(http::Router& router, Services& services, ServerEvents& events);

// The realtime hub's group checks: a server's group is for its members, a channel's group for
// members who may see that channel.
bool may_join_server_group(Services& services, const std::string& user_id, const std::string& server_id);
bool may_join_channel_group(Services& services, const std::string& user_id, const std::string& channel_id);

// After a committed change of membership, roles, permission rules or bans in a server: takes the
// affected users' hub connections out of the groups they may no longer be in (the server's, its
// channels'). With no users named, every member of the server is affected. Call it with no
// database session held and before announcing the change, so the announcement misses them.
void recheck_hub_groups(Services& services, const std::string& server_id, std::vector<std::string> user_ids = {});

// Route tables of each part of the domain (added together by add_server_domain_routes).
void add_server_routes(http::Router& router, Services& services, const ServerEvents& events);
void add_channel_routes(http::Router& router, Services& services, const ServerEvents& events);
void add_role_routes(http::Router& router, Services& services, const ServerEvents& events);
void add_invite_routes(http::Router& router, Services& services, const ServerEvents& events);
// Messages of text channels, their read states and the bot's commands (domain/messages/message_routes.cpp).
void add_message_routes(http::Router& router, Services& services);

// Shared by the route files.
std::string now_text(const Services& services);
// A trimmed, non-empty name of at most `max_length` characters from a request member; throws
// 400 `required_code` when missing or blank and `too_long_code` when longer.
std::string required_name(const http::RequestContext& ctx, const char* member, std::size_t max_length,
                          const char* required_code, const char* too_long_code);

}  // namespace quorvel::domain
