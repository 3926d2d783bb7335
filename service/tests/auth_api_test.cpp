/*
 * Drives a running service over HTTP to check authentication and account endpoints end to end:
 * registration rules, login, refresh-token rotation and reuse detection, bearer-token checks,
 * platform restrictions, handoff codes, profile updates, the legal catalog and what the log leaves
 * out. Each test gets a fresh ServiceProcess from the AuthApi fixture and a client bound to it.
 * Most tests first register an account through the support helpers, then use the tokens from that
 * answer in later calls. Error answers all go through one helper that pins the status, the error
 * code and the shape of the error body.
 */
#include <gtest/gtest.h>
#include <jwt.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "domain/accounts/access_tokens.hpp"
#include "domain/common/crypto.hpp"
#include "support/accounts.hpp"
#include "support/service_process.hpp"

namespace quorvel::testing {
namespace {

using nlohmann::json;

// Fixture shared by every test below; members are built in declaration order, so the service
// exists before client() is called on it.
class AuthApi : public ::testing::Test {
 protected:
  // Checks the envelope every error answer shares: status and code must match, and message and
  // metadata must have the right JSON kinds. The raw body is printed on failure. A body without a
  // code member yields an empty string, which fails against any non-empty expected code.
  void expect_error(const HttpResult& answer, int status, const std::string& code) {
    EXPECT_EQ(answer.status, status) << answer.body;
    auto body = answer.json();
    EXPECT_EQ(body.value("code", ""), code) << answer.body;
    EXPECT_TRUE(body["message"].is_string());
    EXPECT_TRUE(body["metadata"].is_object());
  }

  ServiceProcess service;
  HttpClient http = service.client();
};

TEST_F(AuthApi, RegistrationEnforcesEveryRule) {
  struct Case {
    const char* label;
    std::function<void(json&)> edit;
    int status;
    const char* code;  // empty when the registration must succeed
  };
  // 65 characters, one past the 64 that the accepted display-name case uses, so this value must be
  // refused.
  const std::string long_name(65, 'x');
  // Each ş takes two bytes in UTF-8, so this name is 64 characters but 128 bytes; its acceptance
  // shows the 64 limit is not counted in bytes.
  std::string longest_display;
  for (int i = 0; i < 64; ++i) longest_display += "ş";
  // Each case edits one field of an otherwise valid body, so a failure points at the single rule
  // it breaks. A wrong JSON type answers request.field_invalid rather than the field's own code.
  const Case cases[] = {
      {"all rules met", [](json&) {}, 200, ""},
      {"32-character username", [](json& b) { b["username"] = "abcdefghijklmnopqrstuvwxyz012345"; }, 200, ""},
      {"separators between letters", [](json& b) { b["username"] = "ada.l-o_v"; }, 200, ""},
      {"64-character display name", [&](json& b) { b["displayName"] = longest_display; }, 200, ""},
      {"blank display name is left out", [](json& b) { b["displayName"] = "   "; }, 200, ""},
      {"8-character password", [](json& b) { b["password"] = "12345678"; }, 200, ""},
      {"username too short", [](json& b) { b["username"] = "ab"; }, 400, "auth.username_invalid"},
      {"username too long", [](json& b) { b["username"] = "abcdefghijklmnopqrstuvwxyz0123456"; }, 400, "auth.username_invalid"},
      {"upper-case username", [](json& b) { b["username"] = "Grace"; }, 400, "auth.username_invalid"},
      {"doubled separator", [](json& b) { b["username"] = "gr..ace"; }, 400, "auth.username_invalid"},
      {"separator at the end", [](json& b) { b["username"] = "grace_"; }, 400, "auth.username_invalid"},
      {"username missing", [](json& b) { b.erase("username"); }, 400, "auth.username_invalid"},
      {"username not text", [](json& b) { b["username"] = 42; }, 400, "request.field_invalid"},
      {"e-mail without domain dot", [](json& b) { b["email"] = "grace@localhost"; }, 400, "auth.email_invalid"},
      {"e-mail without at sign", [](json& b) { b["email"] = "grace.example.com"; }, 400, "auth.email_invalid"},
      {"e-mail missing", [](json& b) { b.erase("email"); }, 400, "auth.email_invalid"},
      {"7-character password", [](json& b) { b["password"] = "1234567"; }, 400, "auth.password_too_short"},
      {"password missing", [](json& b) { b.erase("password"); }, 400, "auth.password_too_short"},
      {"65-character display name", [&](json& b) { b["displayName"] = long_name; }, 400, "auth.display_name_invalid"},
      {"no agreements", [](json& b) { b.erase("acceptedLegalDocuments"); }, 400, "auth.legal_documents_required"},
      {"one agreement left out", [](json& b) { b["acceptedLegalDocuments"].erase(0); }, 400, "auth.legal_documents_required"},
      {"outdated agreement version", [](json& b) { b["acceptedLegalDocuments"][0]["version"] = "1999-01-01"; }, 400,
       "auth.legal_documents_required"},
      {"agreement entry not an object", [](json& b) { b["acceptedLegalDocuments"][0] = "terms"; }, 400,
       "request.field_invalid"},
  };
  // The counter gives every case its own username, so an accepted case never collides with a name
  // an earlier case registered.
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto body = registration(http, "member" + std::to_string(index++));
    c.edit(body);
    auto answer = http.post("/api/auth/register", body);
    if (c.status == 200) {
      ASSERT_EQ(answer.status, 200) << answer.body;
      auto result = answer.json();
      EXPECT_EQ(result["user"]["username"], body["username"]);
      auto display = body.value("displayName", "");
      // A display name made only of spaces falls back to the username: find_first_not_of returns
      // npos for it. An absent displayName gives an empty string, which also yields npos and so
      // the username.
      auto trimmed = display.find_first_not_of(' ') == std::string::npos ? body["username"].get<std::string>() : display;
      EXPECT_EQ(result["user"]["displayName"], trimmed);
    } else {
      expect_error(answer, c.status, c.code);
    }
  }
}

TEST_F(AuthApi, RegistrationAnswersTheCurrentUserRecordAndRefusesTakenNames) {
  auto result = register_user(http, "ada");
  EXPECT_TRUE(result["accessToken"].is_string());
  EXPECT_TRUE(result["refreshToken"].is_string());
  const auto& user = result["user"];
  // 36 is the length of a UUID written as text with hyphens.
  EXPECT_EQ(user["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(user["username"], "ada");
  // No display name was sent, so it defaults to the username.
  EXPECT_EQ(user["displayName"], "ada");
  EXPECT_EQ(user["email"], "ada@example.com");
  EXPECT_TRUE(user["avatarUrl"].is_null());
  EXPECT_EQ(user["status"], "online");
  EXPECT_EQ(user["isPlatformAdmin"], false);
  EXPECT_EQ(user["allowDirectMessagesFromNonFriends"], true);

  // Same username with a different e-mail, so only the username check can refuse it.
  auto same_name = registration(http, "ada");
  same_name["email"] = "other@example.com";
  expect_error(http.post("/api/auth/register", same_name), 409, "auth.username_taken");

  auto same_mail = registration(http, "grace");
  // A differently cased copy of the stored address still collides, so e-mail uniqueness is
  // compared without regard to case.
  same_mail["email"] = "ADA@Example.com";
  expect_error(http.post("/api/auth/register", same_mail), 409, "auth.email_taken");
}

TEST_F(AuthApi, LoginByUsernameOrEmailWithoutSayingWhichPartWasWrong) {
  auto registered = register_user(http, "ada", "correct horse");
  auto id = registered["user"]["id"];
  // Username, exact e-mail and differently cased e-mail must all reach the same account, and each
  // answer's access token must authenticate /api/users/me.
  for (const char* identifier : {"ada", "ada@example.com", "ADA@Example.COM"}) {
    auto answer = http.post("/api/auth/login", {{"identifier", identifier}, {"password", "correct horse"}});
    ASSERT_EQ(answer.status, 200) << identifier << ": " << answer.body;
    EXPECT_EQ(answer.json()["user"]["id"], id);
    auto me = http.get("/api/users/me", answer.json()["accessToken"].get<std::string>());
    EXPECT_EQ(me.status, 200);
  }
  auto wrong_password = http.post("/api/auth/login", {{"identifier", "ada"}, {"password", "wrong horse"}});
  auto unknown_user = http.post("/api/auth/login", {{"identifier", "nobody"}, {"password", "correct horse"}});
  expect_error(wrong_password, 400, "auth.invalid_credentials");
  expect_error(unknown_user, 400, "auth.invalid_credentials");
  // Identical bodies for a wrong password and an unknown identifier mean the answer cannot reveal
  // whether the account exists.
  EXPECT_EQ(wrong_password.body, unknown_user.body);
  // A whitespace-only identifier counts as missing and gets its own code rather than
  // invalid_credentials.
  expect_error(http.post("/api/auth/login", {{"identifier", "  "}, {"password", "x"}}), 400, "auth.credential_required");
}

TEST_F(AuthApi, RefreshRotatesAndReuseRevokesTheWholeFamily) {
  auto first = register_user(http, "ada");
  // Logged in before any refresh, so this session's refresh token is untouched by the revocation
  // below.
  auto other_session = http.post("/api/auth/login", {{"identifier", "ada"}, {"password", "correct horse"}}).json();

  auto r0 = first["refreshToken"].get<std::string>();
  // Refreshing rotates the token: r0 is spent and r1 comes back in its place.
  auto second = http.post("/api/auth/refresh", {{"token", r0}});
  ASSERT_EQ(second.status, 200) << second.body;
  auto r1 = second.json()["refreshToken"].get<std::string>();
  EXPECT_NE(r1, r0);
  EXPECT_EQ(second.json()["user"]["username"], "ada");
  EXPECT_EQ(http.get("/api/users/me", second.json()["accessToken"].get<std::string>()).status, 200);

  auto third = http.post("/api/auth/refresh", {{"token", r1}});
  ASSERT_EQ(third.status, 200);
  auto r2 = third.json()["refreshToken"].get<std::string>();

  // Reusing the spent r0 is refused and revokes its whole family, which is why r2, the newest and
  // never used, is refused next.
  expect_error(http.post("/api/auth/refresh", {{"token", r0}}), 401, "auth.refresh_token_invalid");
  expect_error(http.post("/api/auth/refresh", {{"token", r2}}), 401, "auth.refresh_token_invalid");
  // Another sign-in of the same account is a different family and keeps working.
  EXPECT_EQ(http.post("/api/auth/refresh", {{"token", other_session["refreshToken"]}}).status, 200);

  // A made-up token and a body without a token both get the same 401 code.
  expect_error(http.post("/api/auth/refresh", {{"token", "made-up"}}), 401, "auth.refresh_token_invalid");
  expect_error(http.post("/api/auth/refresh", json::object()), 401, "auth.refresh_token_invalid");
}

TEST_F(AuthApi, TwentyConcurrentRefreshesWithOneTokenLetExactlyOneThrough) {
  auto token = register_user(http, "ada")["refreshToken"].get<std::string>();
  constexpr int kRequests = 20;
  // The latch releases the threads only once all 20 have arrived, so the requests reach the
  // service as close together as possible.
  std::latch ready(kRequests);
  std::vector<int> statuses(kRequests);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRequests; ++i) {
    threads.emplace_back([&, i] {
      ready.arrive_and_wait();
      // Each thread writes only its own slot, so statuses needs no lock; the joins below make the
      // writes visible before counting.
      statuses[static_cast<std::size_t>(i)] = http.post("/api/auth/refresh", {{"token", token}}).status;
    });
  }
  for (auto& t : threads) t.join();
  // One 200 and nineteen 401s leave no room for any other status, so two requests must never both
  // consume the same token.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 401), kRequests - 1);
}

// Turns standard Base64 into the unpadded URL-safe form used in JWT segments: + becomes -, /
// becomes _, and trailing = padding is dropped, so "YQ==" becomes "YQ".
std::string base64url(const std::string& text) {
  auto b64 = domain::base64_encode(text);
  for (auto& c : b64) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!b64.empty() && b64.back() == '=') b64.pop_back();
  return b64;
}

// Builds a JWT whose only claims are sub and exp, signed with alg and the raw key bytes. The
// string from jwt_encode_str is heap memory; it is copied into token before being freed.
std::string sign_with(jwt_alg_t alg, const std::string& key, const std::string& sub, long exp) {
  jwt_t* jwt = nullptr;
  jwt_new(&jwt);
  jwt_add_grant(jwt, "sub", sub.c_str());
  jwt_add_grant_int(jwt, "exp", exp);
  jwt_set_alg(jwt, alg, reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()));
  char* text = jwt_encode_str(jwt);
  std::string token(text);
  std::free(text);
  jwt_free(jwt);
  return token;
}

TEST_F(AuthApi, OnlyUnexpiredHs256TokensSignedWithTheServiceKeyAuthenticate) {
  // Initializes the domain crypto helpers in the test process itself, which calls load_signing_key
  // and base64_encode directly.
  domain::init_crypto();
  auto result = register_user(http, "ada");
  auto user_id = result["user"]["id"].get<std::string>();
  // Reads the signing-key file from the service's data directory, so the test can mint tokens with
  // the service's own key.
  auto key = domain::load_signing_key(service.data_dir() / "signing-key", false);
  // Seconds since the epoch: exp of now + 60 stays valid for a minute, now - 5 expired five
  // seconds ago.
  auto now = static_cast<long>(std::time(nullptr));
  // 64 bytes, a key of the same length, so only the key content differs from the service's.
  const std::string other_key(64, 'k');

  struct Case {
    const char* label;
    std::optional<std::string> authorization;
    int status;
  };
  // Each refused case changes one thing from an accepted token: expiry, key, algorithm, signature,
  // subject, payload or header form. The unsigned case declares alg none and leaves the signature
  // segment empty.
  const Case cases[] = {
      {"issued token", "Bearer " + result["accessToken"].get<std::string>(), 200},
      {"lower-case scheme", "bearer " + result["accessToken"].get<std::string>(), 200},
      {"own key, still valid", "Bearer " + sign_with(JWT_ALG_HS256, key, user_id, now + 60), 200},
      {"own key, expired", "Bearer " + sign_with(JWT_ALG_HS256, key, user_id, now - 5), 401},
      {"another key", "Bearer " + sign_with(JWT_ALG_HS256, other_key, user_id, now + 60), 401},
      {"own key but HS512", "Bearer " + sign_with(JWT_ALG_HS512, key, user_id, now + 60), 401},
      {"unsigned",
       "Bearer " + base64url(R"({"alg":"none","typ":"JWT"})") + "." +
           base64url(R"({"sub":")" + user_id + R"(","exp":)" + std::to_string(now + 60) + "}") + ".",
       401},
      {"unknown user", "Bearer " + sign_with(JWT_ALG_HS256, key, "00000000-0000-4000-8000-000000000000", now + 60), 401},
      {"tampered payload", "Bearer " + result["accessToken"].get<std::string>() + "x", 401},
      {"not a token", "Bearer abc", 401},
      {"other scheme", "Basic YWRhOnBhc3N3b3Jk", 401},
      {"no header", std::nullopt, 401},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::pair<std::string, std::string>> headers;
    // A case with no value sends no Authorization header at all.
    if (c.authorization) headers.emplace_back("Authorization", *c.authorization);
    auto answer = http.request("GET", "/api/users/me", {}, headers);
    if (c.status == 200) {
      EXPECT_EQ(answer.status, 200) << answer.body;
    } else {
      // Every refusal, whatever its cause, must answer the same 401 code.
      expect_error(answer, 401, "auth.authentication_required");
    }
  }
}

TEST_F(AuthApi, PlatformRestrictionAnswers403UntilLifted) {
  auto session = register_user(http, "ada");
  auto access = session["accessToken"].get<std::string>();
  std::string output;
  // restrict-account runs as a separate command against the same data directory while the service
  // is running; the existing access token must be refused on its next use.
  ASSERT_EQ(ServiceProcess::run({"restrict-account", "--data-dir", service.data_dir().string(), "--user", "ada@example.com",
                                 "--reason", "spam"},
                                &output),
            0)
      << output;
  EXPECT_NE(output.find("restricted platform-wide"), std::string::npos) << output;

  auto expect_restricted = [&](const HttpResult& answer) {
    expect_error(answer, 403, "auth.platform_banned");
    EXPECT_NE(answer.json()["message"].get<std::string>().find("platform-wide"), std::string::npos);
  };
  expect_restricted(http.get("/api/users/me", access));
  expect_restricted(http.patch("/api/users/me", {{"status", "dnd"}}, access));
  // A correct login and a refresh are refused too, so a restricted account cannot obtain new
  // tokens.
  expect_restricted(http.post("/api/auth/login", {{"identifier", "ada"}, {"password", "correct horse"}}));
  expect_restricted(http.post("/api/auth/refresh", {{"token", session["refreshToken"]}}));
  // A wrong password still says only that the credentials are wrong.
  expect_error(http.post("/api/auth/login", {{"identifier", "ada"}, {"password", "guess guess"}}), 400,
               "auth.invalid_credentials");

  // Lifted by username rather than e-mail, so --user accepts either.
  ASSERT_EQ(ServiceProcess::run({"restrict-account", "--data-dir", service.data_dir().string(), "--user", "ada", "--lift"}), 0);
  // The access token issued before the restriction works again once it is lifted.
  EXPECT_EQ(http.get("/api/users/me", access).status, 200);

  // An identifier that matches no account makes the command exit with 1.
  EXPECT_EQ(ServiceProcess::run({"restrict-account", "--data-dir", service.data_dir().string(), "--user", "nobody"}, &output), 1);
  EXPECT_NE(output.find("no account matches"), std::string::npos) << output;
}

TEST_F(AuthApi, HandoffCodeSignsInOnceOnly) {
  auto session = register_user(http, "ada");
  auto access = session["accessToken"].get<std::string>();
  // Creating a code needs an access token.
  expect_error(http.post("/api/auth/handoff/create", json::object()), 401, "auth.authentication_required");

  auto created = http.post("/api/auth/handoff/create", json::object(), access);
  ASSERT_EQ(created.status, 200) << created.body;
  auto code = created.json()["code"].get<std::string>();
  EXPECT_TRUE(created.json()["expiresAt"].is_string());

  // The exchange needs no access token; the code alone signs in, as a new session with its own
  // refresh token.
  auto exchanged = http.post("/api/auth/handoff/exchange", {{"code", code}});
  ASSERT_EQ(exchanged.status, 200) << exchanged.body;
  EXPECT_EQ(exchanged.json()["user"]["id"], session["user"]["id"]);
  EXPECT_NE(exchanged.json()["refreshToken"], session["refreshToken"]);
  EXPECT_EQ(http.post("/api/auth/refresh", {{"token", exchanged.json()["refreshToken"]}}).status, 200);

  // A second exchange of the same code fails, making codes single-use. A missing code and a
  // whitespace-only code share handoff_code_required, which differs from the code for an unknown
  // value.
  expect_error(http.post("/api/auth/handoff/exchange", {{"code", code}}), 400, "auth.handoff_code_invalid");
  expect_error(http.post("/api/auth/handoff/exchange", {{"code", "not-a-code"}}), 400, "auth.handoff_code_invalid");
  expect_error(http.post("/api/auth/handoff/exchange", json::object()), 400, "auth.handoff_code_required");
  expect_error(http.post("/api/auth/handoff/exchange", {{"code", " "}}), 400, "auth.handoff_code_required");
}

TEST_F(AuthApi, UpdateMeChangesOneSettingAtATime) {
  auto access = register_user(http, "ada")["accessToken"].get<std::string>();
  struct Case {
    json patch;
    int status;
    // Holds a member name to read back when the patch succeeds, and an error code when it is
    // refused.
    const char* code_or_member;
    json expected;
  };
  // Cases run in order against one account, so accepted changes persist. The second status change
  // overrides the first, and the display name is trimmed of surrounding spaces.
  const Case cases[] = {
      {{{"status", "dnd"}}, 200, "status", "dnd"},
      {{{"status", "idle"}}, 200, "status", "idle"},
      {{{"displayName", "  Ada Lovelace "}}, 200, "displayName", "Ada Lovelace"},
      {{{"allowDirectMessagesFromNonFriends", false}}, 200, "allowDirectMessagesFromNonFriends", false},
      {{{"status", "away"}}, 400, "users.status_invalid", nullptr},
      {{{"status", 3}}, 400, "request.field_invalid", nullptr},
      {{{"displayName", "   "}}, 400, "users.display_name_invalid", nullptr},
      {{{"displayName", std::string(65, 'n')}}, 400, "users.display_name_invalid", nullptr},
      {{{"allowDirectMessagesFromNonFriends", "no"}}, 400, "request.field_invalid", nullptr},
      {json::object(), 400, "users.update_empty", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patch.dump());
    auto answer = http.patch("/api/users/me", c.patch, access);
    if (c.status == 200) {
      ASSERT_EQ(answer.status, 200) << answer.body;
      EXPECT_EQ(answer.json()[c.code_or_member], c.expected);
    } else {
      expect_error(answer, c.status, c.code_or_member);
    }
  }
  // Refused patches leave earlier changes in place: the last accepted status, the trimmed name and
  // the false flag remain.
  auto me = http.get("/api/users/me", access).json();
  EXPECT_EQ(me["status"], "idle");
  EXPECT_EQ(me["displayName"], "Ada Lovelace");
  EXPECT_EQ(me["allowDirectMessagesFromNonFriends"], false);
}

TEST_F(AuthApi, LegalCatalogListsDocumentsWithSections) {
  auto answer = http.get("/api/legal/catalog");
  ASSERT_EQ(answer.status, 200);
  auto documents = answer.json()["documents"];
  ASSERT_TRUE(documents.is_array());
  int required = 0, optional = 0;
  for (const auto& doc : documents) {
    for (const char* member : {"slug", "version", "title", "summary", "eyebrow", "updatedAt"}) {
      EXPECT_TRUE(doc[member].is_string()) << member;
    }
    (doc["requiredForRegistration"].get<bool>() ? required : optional)++;
    ASSERT_FALSE(doc["sections"].empty());
    for (const auto& section : doc["sections"]) {
      EXPECT_TRUE(section["title"].is_string());
      // A section carries its text as paragraphs, bullets or both.
      EXPECT_TRUE(section.contains("paragraphs") || section.contains("bullets"));
    }
  }
  // At least two documents must be required at registration and at least one optional.
  EXPECT_GE(required, 2);
  EXPECT_GE(optional, 1);
}

TEST_F(AuthApi, TheLogNeverShowsPasswordsHashesOrTokens) {
  const std::string password = "unusual-password-7781";
  auto session = register_user(http, "ada", password);
  auto login = http.post("/api/auth/login", {{"identifier", "ada"}, {"password", password}}).json();
  // A failed login is logged as well, and its mistyped password must stay out of the log.
  http.post("/api/auth/login", {{"identifier", "ada"}, {"password", password + "-wrong"}});
  auto refreshed = http.post("/api/auth/refresh", {{"token", login["refreshToken"]}}).json();
  http.post("/api/auth/refresh", {{"token", login["refreshToken"]}});  // reuse: logged as an event
  auto code = http.post("/api/auth/handoff/create", json::object(), session["accessToken"].get<std::string>()).json()["code"];
  http.post("/api/auth/handoff/exchange", {{"code", code}});
  // The access token goes in the query string. The expected log line "GET /api/users/me 401" only
  // matches if the path is logged without that query.
  http.get("/api/users/me?access_token=" + session["accessToken"].get<std::string>());

  // "$argon2id$" starts an Argon2id hash string, so finding it would mean a stored password hash
  // reached the log.
  std::vector<std::string> secrets = {password, "$argon2id$", code.get<std::string>()};
  for (const auto* result : {&session, &login, &refreshed}) {
    secrets.push_back((*result)["accessToken"].get<std::string>());
    secrets.push_back((*result)["refreshToken"].get<std::string>());
  }
  service.stop();
  auto log = service.log();
  // These positive checks show the requests were logged at all, so the absence checks below mean
  // something.
  EXPECT_NE(log.find("POST /api/auth/login 200"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /api/users/me 401"), std::string::npos) << log;
  for (const auto& secret : secrets) EXPECT_EQ(log.find(secret), std::string::npos) << "log shows " << secret;
}

}  // namespace
}  // namespace quorvel::testing
