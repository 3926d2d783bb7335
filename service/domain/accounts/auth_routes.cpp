/*
 * Serves registration, login, refresh-token rotation and handoff-code routes. Registration
 * validates the body, checks the required legal agreements and whether the username and e-mail are
 * free, hashes the password without a database session, then repeats both checks inside a
 * transaction before inserting the user, its acceptances and the first refresh token. Login finds
 * the account, verifies the password (against a decoy hash when the name is unknown), refuses
 * restricted accounts and starts a session. Refresh and handoff work through rotate_refresh_token,
 * create_handoff_code and exchange_handoff_code.
 */
#include <nlohmann/json.hpp>

#include "domain/accounts/accounts.hpp"
#include "domain/accounts/sessions.hpp"
#include "domain/common/crypto.hpp"
#include "domain/common/validation.hpp"
#include "domain/legal/legal.hpp"
#include "domain/routes.hpp"

namespace quorvel::domain {

namespace {

using http::Access;
using http::ApiError;
using http::Reply;
using http::RequestContext;
using nlohmann::json;

// Both an unknown name and a wrong password get this same error, so the reply does not say which
// one failed.
ApiError invalid_credentials() {
  // 400, not 401: a 401 tells the client its session expired, which is not what happened here.
  return ApiError(400, "auth.invalid_credentials", "The username or password is incorrect.");
}

struct Registration {
  std::string username;
  std::string email;
  std::string password;
  std::string display_name;
  std::vector<DocumentVersion> accepted;
};

// Missing fields read as empty text, so they fail their validators instead of being skipped. Email
// and display name are trimmed, but username and password are not. A blank display name falls back
// to the username: username "ada" with displayName "  " stores "ada".
Registration read_registration(const RequestContext& ctx) {
  Registration r;
  r.username = ctx.optional_string("username").value_or("");
  if (!valid_username(r.username)) {
    throw ApiError(400, "auth.username_invalid", "The username does not meet the rules.",
                   {{"minLength", 3}, {"maxLength", 32}});
  }
  r.email = trim(ctx.optional_string("email").value_or(""));
  if (!valid_email(r.email)) throw ApiError(400, "auth.email_invalid", "Enter a valid email address.");
  r.password = ctx.optional_string("password").value_or("");
  if (text_length(r.password) < kMinPasswordLength) {
    throw ApiError(400, "auth.password_too_short", "The password must be at least 8 characters long.",
                   {{"minLength", kMinPasswordLength}});
  }
  r.display_name = trim(ctx.optional_string("displayName").value_or(""));
  if (r.display_name.empty()) r.display_name = r.username;
  if (text_length(r.display_name) > kMaxDisplayNameLength) {
    throw ApiError(400, "auth.display_name_invalid", "The display name must be 64 characters or fewer.",
                   {{"maxLength", kMaxDisplayNameLength}});
  }
  // An absent acceptedLegalDocuments array gives no entries. One malformed item rejects the whole
  // request.
  for (const auto& item : ctx.optional_array("acceptedLegalDocuments")) {
    if (!item.is_object() || !item.contains("slug") || !item["slug"].is_string() || !item.contains("version") ||
        !item["version"].is_string()) {
      throw ApiError(400, "request.field_invalid", "Each accepted legal document needs a text 'slug' and 'version'.",
                     {{"field", "acceptedLegalDocuments"}});
    }
    r.accepted.push_back({item["slug"].get<std::string>(), item["version"].get<std::string>()});
  }
  return r;
}

// Each required slug and version pair must appear exactly, and extra entries are ignored. For
// example, if terms version 2 is required and the client sent version 1, the 400 lists terms
// version 2 under "missing".
void check_agreements(store::Session& session, const std::vector<DocumentVersion>& accepted) {
  auto missing = json::array();
  for (const auto& required : required_legal_documents(session)) {
    bool found = false;
    for (const auto& given : accepted) found = found || (given.slug == required.slug && given.version == required.version);
    if (!found) missing.push_back({{"slug", required.slug}, {"version", required.version}});
  }
  if (!missing.empty()) {
    throw ApiError(400, "auth.legal_documents_required", "You must accept the required agreements to register.",
                   {{"missing", missing}});
  }
}

void check_available(store::Session& session, const Registration& r) {
  auto name = session.statement("SELECT 1 FROM users WHERE username = ?1");
  if (name.bind(1, r.username).step()) throw ApiError(409, "auth.username_taken", "That username is already taken.");
  auto mail = session.statement("SELECT 1 FROM users WHERE email_key = ?1");
  if (mail.bind(1, ascii_lower(r.email)).step()) throw ApiError(409, "auth.email_taken", "That email address is already in use.");
}

// The first checks reject obvious failures before paying for the hash. They are repeated inside
// the transaction because the name, the e-mail or the required agreements can change while the
// hash runs.
Reply register_account(Services& services, RequestContext& ctx) {
  auto r = read_registration(ctx);
  {
    auto session = services.db.session();
    check_agreements(session, r.accepted);
    check_available(session, r);
  }
  // The slow hash runs without holding the database.
  auto password_hash = hash_password(r.password);

  auto session = services.db.session();
  store::Transaction tx(session);
  check_agreements(session, r.accepted);
  check_available(session, r);
  Account account;
  account.id = new_uuid();
  account.username = r.username;
  account.email = r.email;
  account.display_name = r.display_name;
  account.status = "online";
  auto now = iso8601(services.clock());
  session
      .statement(
          "INSERT INTO users (id, username, email, email_key, display_name, password_hash, status, created_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
      .bind(1, account.id)
      .bind(2, account.username)
      .bind(3, account.email)
      .bind(4, ascii_lower(account.email))
      .bind(5, account.display_name)
      .bind(6, password_hash)
      .bind(7, account.status)
      .bind(8, now)
      .run();
  // INSERT OR IGNORE skips an acceptance row that conflicts, instead of failing the whole
  // registration.
  for (const auto& doc : r.accepted) {
    session
        .statement(
            "INSERT OR IGNORE INTO legal_acceptances (user_id, slug, version, accepted_at) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, account.id)
        .bind(2, doc.slug)
        .bind(3, doc.version)
        .bind(4, now)
        .run();
  }
  // The first refresh token is written in the same transaction as the user and is committed with
  // it.
  auto result = start_session(services, session, account);
  tx.commit();
  return result;
}

// Only the identifier is trimmed; the password is checked exactly as sent.
Reply login(Services& services, RequestContext& ctx) {
  auto identifier = trim(ctx.optional_string("identifier").value_or(""));
  if (identifier.empty()) throw ApiError(400, "auth.credential_required", "Username or email is required.");
  auto password = ctx.optional_string("password").value_or("");

  std::optional<Account> account;
  {
    auto session = services.db.session();
    account = find_account_by_login(session, identifier);
  }
  if (!account) {
    // Spend the same effort as a real check so response times do not reveal which names exist.
    static const std::string decoy = hash_password("decoy password for unknown accounts");
    verify_password(decoy, password);
    throw invalid_credentials();
  }
  if (!verify_password(account->password_hash, password)) throw invalid_credentials();
  // Restriction is checked only after the password matches, so a wrong password never learns that
  // an account is restricted.
  if (account->restricted()) throw platform_restricted_error();
  auto session = services.db.session();
  return start_session(services, session, *account);
}

}  // namespace

// Routes marked Access::anyone work without a bearer token. handoff/create has no such mark and
// takes its user from ctx.user_id().
void add_auth_routes(http::Router& router, Services& s) {
  router.add("POST", "/auth/register", [&s](RequestContext& ctx) { return register_account(s, ctx); }, Access::anyone);
  router.add("POST", "/auth/login", [&s](RequestContext& ctx) { return login(s, ctx); }, Access::anyone);
  router.add(
      "POST", "/auth/refresh",
      [&s](RequestContext& ctx) { return Reply(rotate_refresh_token(s, ctx.optional_string("token").value_or(""))); },
      Access::anyone);
  router.add("POST", "/auth/handoff/create", [&s](RequestContext& ctx) { return Reply(create_handoff_code(s, ctx.user_id())); });
  router.add(
      "POST", "/auth/handoff/exchange",
      [&s](RequestContext& ctx) {
        // A code that is blank after trimming gets its own error before any lookup.
        auto code = trim(ctx.optional_string("code").value_or(""));
        if (code.empty()) throw ApiError(400, "auth.handoff_code_required", "A handoff code is required.");
        return Reply(exchange_handoff_code(s, code));
      },
      Access::anyone);
}

}  // namespace quorvel::domain
