#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "contract/hub_names.hpp"
#include "domain/accounts/accounts.hpp"
#include "domain/common/validation.hpp"
#include "domain/routes.hpp"

namespace quorvel::domain {

namespace {

using http::ApiError;
using http::Reply;
using http::RequestContext;

constexpr std::array<std::string_view, 4> kPresence = {"online", "idle", "dnd", "offline"};

Account load_self(store::Session& session, const std::string& user_id) {
  auto account = find_account_by_id(session, user_id);
  if (!account) throw ApiError(401, "auth.session_user_unavailable", "The session owner could not be loaded.");
  return *account;
}

// Tells everyone who sees this user what changed: presence to the user's servers and friends
// (the hub decides what they are shown: a user without a connection stays offline to them), the
// profile to those and to the user's own other connections.
void publish_changes(Services& services, const Account& before, const Account& after, bool status_sent) {
  // Announced even when the stored status did not change: a client sends its preference again
  // after every connect, and that is when others see it again. The hub publishes only what
  // changes for them.
  if (status_sent) services.presence.announce(after.id);
  if (before.display_name != after.display_name || before.avatar_url != after.avatar_url || before.username != after.username) {
    services.events.to_audience_of(after.id, contract::hub_event::UserProfileUpdated,
                                   {{"userId", after.id},
                                    {"displayName", after.display_name},
                                    {"avatarUrl", after.avatar_url ? nlohmann::json(*after.avatar_url) : nlohmann::json(nullptr)},
                                    {"username", after.username}});
  }
}

Reply update_me(Services& services, RequestContext& ctx) {
  auto status = ctx.optional_string("status");
  auto display_name = ctx.optional_string("displayName");
  auto allow_dms = ctx.optional_bool("allowDirectMessagesFromNonFriends");
  if (!status && !display_name && !allow_dms) {
    throw ApiError(400, "users.update_empty",
                   "Send one of 'status', 'displayName' or 'allowDirectMessagesFromNonFriends'.");
  }
  if (status && std::find(kPresence.begin(), kPresence.end(), *status) == kPresence.end()) {
    throw ApiError(400, "users.status_invalid", "The status must be online, idle, dnd or offline.",
                   {{"allowed", kPresence}});
  }
  if (display_name) {
    *display_name = trim(*display_name);
    if (display_name->empty() || text_length(*display_name) > kMaxDisplayNameLength) {
      throw ApiError(400, "users.display_name_invalid", "The display name must be 1 to 64 characters long.",
                     {{"maxLength", kMaxDisplayNameLength}});
    }
  }
  Account before;
  Account after;
  {
    auto session = services.db.session();
    store::Transaction tx(session);
    before = load_self(session, ctx.user_id());
    auto st = session.statement(
        "UPDATE users SET status = COALESCE(?2, status), display_name = COALESCE(?3, display_name), "
        "allow_dms_from_non_friends = COALESCE(?4, allow_dms_from_non_friends) WHERE id = ?1");
    st.bind(1, ctx.user_id()).bind(2, status).bind(3, display_name);
    if (allow_dms) st.bind(4, *allow_dms); else st.bind(4, std::nullopt);
    st.run();
    after = load_self(session, ctx.user_id());
    tx.commit();
  }
  // Published after the session is released: the audience hooks read the database themselves.
  publish_changes(services, before, after, status.has_value());
  return current_user_json(after);
}

}  // namespace

void add_user_routes(http::Router& router, Services& s) {
  router.add("GET", "/users/me", [&s](RequestContext& ctx) {
    auto session = s.db.session();
    return Reply(current_user_json(load_self(session, ctx.user_id())));
  });
  router.add("PATCH", "/users/me", [&s](RequestContext& ctx) { return update_me(s, ctx); });
}

}  // namespace quorvel::domain
