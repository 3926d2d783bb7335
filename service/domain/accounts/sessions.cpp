/*
 * Manages refresh tokens, handoff codes and the bearer check. The database stores only
 * token_digest values; each raw token or code is returned to the client once. Every sign-in starts
 * a refresh-token family. rotate_refresh_token marks the presented row rotated and adds a new row
 * to the same family, while presenting an already-rotated token revokes the whole family.
 * authenticate_bearer verifies the access token, then reloads the account on each request.
 */
#include "domain/accounts/sessions.hpp"

#include "domain/common/crypto.hpp"
#include "domain/common/validation.hpp"
#include "http/request_log.hpp"

namespace quorvel::domain {

namespace {

using http::ApiError;

ApiError refresh_invalid() { return ApiError(401, "auth.refresh_token_invalid", "The refresh token is invalid."); }
ApiError handoff_invalid() { return ApiError(400, "auth.handoff_code_invalid", "The handoff code is invalid or has expired."); }
ApiError authentication_required() {
  return ApiError(401, "auth.authentication_required", "You need to sign in to continue.");
}

// expires_at is stored as epoch seconds and created_at as ISO text. The expiry comparisons
// therefore use epoch_seconds.
std::string new_refresh_token(Services& services, store::Session& session, const std::string& user_id,
                              const std::string& family_id) {
  auto token = random_token(32);
  auto now = services.clock();
  session
      .statement(
          "INSERT INTO refresh_tokens (token_hash, family_id, user_id, created_at, expires_at) VALUES (?1, ?2, ?3, ?4, ?5)")
      .bind(1, token_digest(token))
      .bind(2, family_id)
      .bind(3, user_id)
      .bind(4, iso8601(now))
      .bind(5, epoch_seconds(now + services.lifetimes.refresh_token))
      .run();
  return token;
}

// Every call signs a fresh access token for the account.
nlohmann::json auth_result(Services& services, const Account& account, std::string refresh_token) {
  return {{"accessToken", services.tokens.issue(account.id)},
          {"refreshToken", std::move(refresh_token)},
          {"user", current_user_json(account)}};
}

}  // namespace

ApiError platform_restricted_error() {
  return ApiError(403, "auth.platform_banned", "This account is restricted platform-wide.");
}

// Each sign-in gets a new family id, so revoking one family leaves the user's other sessions
// working.
nlohmann::json start_session(Services& services, store::Session& session, const Account& account) {
  auto token = new_refresh_token(services, session, account.id, new_uuid());
  return auth_result(services, account, std::move(token));
}

// The steps run in order: look up the digest, check for reuse, check revoked or expired, load and
// check the account, and only then rotate.
nlohmann::json rotate_refresh_token(Services& services, const std::string& token) {
  if (token.empty()) throw refresh_invalid();
  auto session = services.db.session();
  store::Transaction tx(session);
  auto now = services.clock();
  auto digest = token_digest(token);

  std::string family_id, user_id;
  bool rotated = false, revoked = false;
  std::int64_t expires_at = 0;
  {
    auto st = session.statement(
        "SELECT family_id, user_id, expires_at, rotated_at IS NOT NULL, revoked_at IS NOT NULL FROM refresh_tokens "
        "WHERE token_hash = ?1");
    st.bind(1, digest);
    if (!st.step()) throw refresh_invalid();
    family_id = st.text(0);
    user_id = st.text(1);
    expires_at = st.integer(2);
    rotated = st.integer(3) != 0;
    revoked = st.integer(4) != 0;
  }
  // The family revocation is committed before throwing so that it is kept. The rejections further
  // down throw without committing.
  if (rotated) {
    // The revoked_at IS NULL filter keeps the time of any earlier revocation.
    session.statement("UPDATE refresh_tokens SET revoked_at = ?2 WHERE family_id = ?1 AND revoked_at IS NULL")
        .bind(1, family_id)
        .bind(2, iso8601(now))
        .run();
    tx.commit();
    http::log_info("refresh token presented again after rotation; its session family is revoked (user " + user_id + ")");
    throw refresh_invalid();
  }
  // A token with expires_at 1900 is refused from clock 1900 on.
  if (revoked || expires_at <= epoch_seconds(now)) throw refresh_invalid();

  auto account = find_account_by_id(session, user_id);
  if (!account) throw ApiError(401, "auth.session_user_unavailable", "The session owner could not be loaded.");
  if (account->restricted()) throw platform_restricted_error();

  // The old row is marked rotated in the same transaction that adds its successor. A second use of
  // the old token then takes the reuse branch.
  session.statement("UPDATE refresh_tokens SET rotated_at = ?2 WHERE token_hash = ?1").bind(1, digest).bind(2, iso8601(now)).run();
  auto next = new_refresh_token(services, session, user_id, family_id);
  auto result = auth_result(services, *account, std::move(next));
  tx.commit();
  return result;
}

// A single insert with no transaction. The expiry is stored as epoch seconds but returned as ISO
// text.
nlohmann::json create_handoff_code(Services& services, const std::string& user_id) {
  auto code = random_token(32);
  auto expires = services.clock() + services.lifetimes.handoff_code;
  auto session = services.db.session();
  session.statement("INSERT INTO handoff_codes (code_hash, user_id, expires_at) VALUES (?1, ?2, ?3)")
      .bind(1, token_digest(code))
      .bind(2, user_id)
      .bind(3, epoch_seconds(expires))
      .run();
  return {{"code", code}, {"expiresAt", iso8601(expires)}};
}

// Only an unused, unexpired code matches. It is marked used before the account is loaded.
nlohmann::json exchange_handoff_code(Services& services, const std::string& code) {
  auto session = services.db.session();
  store::Transaction tx(session);
  auto now = services.clock();
  std::string user_id;
  {
    auto st = session.statement(
        "SELECT user_id FROM handoff_codes WHERE code_hash = ?1 AND used_at IS NULL AND expires_at > ?2");
    st.bind(1, token_digest(code)).bind(2, epoch_seconds(now));
    if (!st.step()) throw handoff_invalid();
    user_id = st.text(0);
  }
  session.statement("UPDATE handoff_codes SET used_at = ?2 WHERE code_hash = ?1")
      .bind(1, token_digest(code))
      .bind(2, iso8601(now))
      .run();
  auto account = find_account_by_id(session, user_id);
  // A missing account throws without committing, so the used mark is not committed.
  if (!account) throw handoff_invalid();
  if (account->restricted()) {
    // The code is spent either way: a restricted account gets no session from it later.
    tx.commit();
    throw platform_restricted_error();
  }
  auto result = start_session(services, session, *account);
  tx.commit();
  return result;
}

// The scheme is matched case-insensitively, so "Bearer x" and "bearer x" both pass. A header of
// exactly "Bearer " fails the size test.
std::string authenticate_bearer(Services& services, const http::Request& request) {
  const auto& header = request.header("authorization");
  constexpr std::string_view scheme = "bearer ";
  if (header.size() <= scheme.size() || ascii_lower(header.substr(0, scheme.size())) != scheme) throw authentication_required();
  auto user_id = services.tokens.verify(header.substr(scheme.size()));
  if (!user_id) throw authentication_required();
  auto session = services.db.session();
  // The account is reloaded on each request, so a deleted or restricted account is refused while
  // its access token is still unexpired.
  auto account = find_account_by_id(session, *user_id);
  if (!account) throw authentication_required();
  if (account->restricted()) throw platform_restricted_error();
  return *user_id;
}

}  // namespace quorvel::domain
