#pragma once

#include "domain/services.hpp"
#include "http/router.hpp"

namespace quorvel::domain {

// Friends, friend requests and blocks under `/friends`, the profile and private-note routes
// under `/users/{userId}`, and the hub's friend audience (`GroupAccess::friends_of`).
void add_friend_routes(http::Router& router, Services& services);

// The routes of each file (added together by add_friend_routes).
void add_friendship_routes(http::Router& router, Services& services);
void add_profile_routes(http::Router& router, Services& services);

}  // namespace quorvel::domain
