/*
 * Reads account rows from the users table and renders the signed-in user's own JSON. Each finder
 * selects ACCOUNT_COLUMNS and maps the first row through read_one by position.
 */
#include "domain/accounts/accounts.hpp"

#include "domain/common/validation.hpp"

namespace quorvel::domain {

namespace {

// The order here must match the indexes 0 to 10 in read_one. Changing one without the other shifts
// every field.
#define ACCOUNT_COLUMNS                                                                                          \
  "id, username, email, display_name, password_hash, avatar_url, status, is_platform_admin, "                  \
  "allow_dms_from_non_friends, platform_restricted_at, platform_restriction_reason"

// Steps once only: no row gives nullopt, and any further rows are ignored.
std::optional<Account> read_one(store::Statement& st) {
  if (!st.step()) return std::nullopt;
  Account a;
  a.id = st.text(0);
  a.username = st.text(1);
  a.email = st.text(2);
  a.display_name = st.text(3);
  a.password_hash = st.text(4);
  a.avatar_url = st.optional_text(5);
  a.status = st.text(6);
  a.is_platform_admin = st.integer(7) != 0;
  a.allow_dms_from_non_friends = st.integer(8) != 0;
  a.restricted_at = st.optional_text(9);
  a.restriction_reason = st.optional_text(10);
  return a;
}

}  // namespace

std::optional<Account> find_account_by_id(store::Session& session, const std::string& id) {
  auto st = session.statement("SELECT " ACCOUNT_COLUMNS " FROM users WHERE id = ?1");
  st.bind(1, id);
  return read_one(st);
}

std::optional<Account> find_account_by_login(store::Session& session, const std::string& identifier) {
  auto key = ascii_lower(identifier);
  auto st = session.statement("SELECT " ACCOUNT_COLUMNS " FROM users WHERE username = ?1 OR email_key = ?1");
  st.bind(1, key);
  return read_one(st);
}

// The id is tried first, so a reference equal to one account's id wins over another account's
// username.
std::optional<Account> find_account_by_any(store::Session& session, const std::string& reference) {
  if (auto by_id = find_account_by_id(session, reference)) return by_id;
  return find_account_by_login(session, reference);
}

// The password hash and the restriction fields are left out of this reply.
nlohmann::json current_user_json(const Account& a) {
  return {
      {"id", a.id},
      {"username", a.username},
      {"displayName", a.display_name},
      {"email", a.email},
      {"avatarUrl", a.avatar_url ? nlohmann::json(*a.avatar_url) : nlohmann::json(nullptr)},
      {"status", a.status},
      {"isPlatformAdmin", a.is_platform_admin},
      {"allowDirectMessagesFromNonFriends", a.allow_dms_from_non_friends},
  };
}

}  // namespace quorvel::domain
