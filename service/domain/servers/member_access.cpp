/*
 * Loads the caller's MemberView for the route's serverId. The second overload then demands one
 * permission through MemberView::require.
 */
#include "domain/servers/member_access.hpp"

namespace quorvel::domain {

MemberView caller_as_member(store::Session& session, const http::RequestContext& ctx) {
  return load_member_view(session, ctx.param("serverId"), ctx.user_id());
}

MemberView caller_as_member(store::Session& session, const http::RequestContext& ctx, Permission required) {
  auto view = caller_as_member(session, ctx);
  view.require(required);
  return view;
}

}  // namespace quorvel::domain
