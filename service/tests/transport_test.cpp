/*
 * End-to-end tests of the HTTP layer: malformed and oversized requests, stalled connections,
 * cross-origin checks, static files from a web root, start-up failures and WebSocket upgrades.
 * Most of them run the real binary through ServiceProcess with command-line flags. The WebSocket
 * test starts a Service in-process so it can register its own endpoint. Several tests end with a
 * normal request to show the service still answers.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "service.hpp"
#include "support/accounts.hpp"
#include "support/service_process.hpp"

namespace quorvel::testing {
namespace {

using nlohmann::json;

// Creates missing parent folders, so nested paths such as www/assets need no setup.
void write_file(const std::filesystem::path& file, const std::string& content) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

TEST(Transport, BadRequestsGetAStatusAndACodeAndTheServiceCarriesOn) {
  // The 4096-byte body limit makes the 64 KiB register body in the cases below exceed it.
  ServiceProcess service({"--max-body-bytes", "4096"});
  auto http = service.client();
  // 3000 bytes of 1500 nested arrays stay under the 4096-byte limit, so the expected answer comes
  // from the depth check and not from the size check.
  const std::string nested = std::string(1500, '[') + std::string(1500, ']');
  struct Case {
    const char* label;
    std::string method;
    std::string target;
    std::string body;
    int status;
    const char* code;
  };
  const Case cases[] = {
      {"truncated JSON", "POST", "/api/auth/login", R"({"identifier":)", 400, "request.malformed_json"},
      {"invalid UTF-8 inside JSON", "POST", "/api/auth/login", "{\"identifier\":\"\xff\xfe\"}", 400, "request.malformed_json"},
      {"JSON that is not an object", "POST", "/api/auth/login", "[1,2]", 400, "request.body_invalid"},
      {"deeply nested JSON", "POST", "/api/auth/login", nested, 400, "request.json_too_deep"},
      {"member of the wrong type", "POST", "/api/auth/login", R"({"identifier":5,"password":"x"})", 400, "request.field_invalid"},
      {"body over the limit", "POST", "/api/auth/register", std::string(64 * 1024, 'x'), 413, "request.body_too_large"},
      {"unknown endpoint", "GET", "/api/nothing/here", "", 404, "request.route_not_found"},
      {"unknown endpoint below a known one", "POST", "/api/auth/login/extra", "{}", 404, "request.route_not_found"},
      {"wrong method", "GET", "/api/auth/login", "", 405, "request.method_not_allowed"},
      {"outside the API without a web root", "GET", "/index.html", "", 404, "request.not_found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto answer = http.request(c.method, c.target, c.body, {{"Content-Type", "application/json"}});
    EXPECT_EQ(answer.status, c.status) << answer.body;
    // Every error, whatever its status, must carry a code, a string message and a metadata object.
    auto body = answer.json();
    EXPECT_EQ(body.value("code", ""), c.code);
    EXPECT_TRUE(body["message"].is_string());
    EXPECT_TRUE(body["metadata"].is_object());
  }

  // raw sends bytes that are not an HTTP request line, and they must still get a JSON error.
  auto garbage = http.raw("NOT HTTP AT ALL\r\n\r\n");
  EXPECT_EQ(garbage.status, 400);
  EXPECT_EQ(garbage.json()["code"], "request.malformed");

  // A single 64 KiB header value must draw 431.
  auto huge_header = http.raw("GET /api/legal/catalog HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(64 * 1024, 'h') + "\r\n\r\n");
  EXPECT_EQ(huge_header.status, 431);

  EXPECT_EQ(http.get("/api/legal/catalog").status, 200);
  // The request log on stderr must record the oversized request with its 413.
  auto log = service.log();
  EXPECT_NE(log.find("POST /api/auth/register 413"), std::string::npos) << log;
}

TEST(Transport, AConnectionThatStallsMidRequestIsClosed) {
  ServiceProcess service({"--read-timeout", "1"});
  auto http = service.client();
  // Headers never finished: the service gives up after the read timeout and closes.
  EXPECT_EQ(http.exchange("GET /api/legal/catalog HTTP/1.1\r\nHost: x\r\n"), "");
  // Content-Length promises 100 bytes but only 4 arrive, so the body read stalls and the
  // connection must close with no answer after one second.
  EXPECT_EQ(http.exchange("POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"id"), "");
  EXPECT_EQ(http.get("/api/legal/catalog").status, 200);
}

TEST(Transport, CrossOriginCallsAreAllowedOnlyForConfiguredOrigins) {
  ServiceProcess service({"--allow-origin", "http://localhost:5173"});
  auto http = service.client();
  // The app origin is not passed on the command line, yet the test expects it to be allowed
  // alongside the configured one.
  for (const char* origin : {"quorvel-app://localhost", "http://localhost:5173"}) {
    SCOPED_TRACE(origin);
    auto preflight = http.request("OPTIONS", "/api/auth/login", {},
                                  {{"Origin", origin},
                                   {"Access-Control-Request-Method", "POST"},
                                   {"Access-Control-Request-Headers", "authorization,content-type"}});
    EXPECT_EQ(preflight.status, 204);
    EXPECT_EQ(preflight.header("access-control-allow-origin"), origin);
    EXPECT_NE(preflight.header("access-control-allow-methods").find("PATCH"), std::string::npos);
    EXPECT_EQ(preflight.header("access-control-allow-headers"), "authorization,content-type");
    auto call = http.request("GET", "/api/legal/catalog", {}, {{"Origin", origin}});
    EXPECT_EQ(call.status, 200);
    EXPECT_EQ(call.header("access-control-allow-origin"), origin);
  }
  auto foreign_preflight = http.request("OPTIONS", "/api/auth/login", {},
                                        {{"Origin", "https://evil.example"}, {"Access-Control-Request-Method", "POST"}});
  EXPECT_EQ(foreign_preflight.status, 403);
  EXPECT_EQ(foreign_preflight.json()["code"], "request.origin_not_allowed");
  auto foreign_call = http.request("GET", "/api/legal/catalog", {}, {{"Origin", "https://evil.example"}});
  // A simple call from a foreign origin gets no allow-origin header; its status is not checked.
  EXPECT_EQ(foreign_call.header("access-control-allow-origin"), "");
}

TEST(Transport, WebRootServesTheInterfaceWithIndexFallbackAndNothingOutsideIt) {
  TempDir site;
  write_file(site.path() / "secret.txt", "outside the web root");
  write_file(site.path() / "www/index.html", "<!doctype html><title>Quorvel</title>");
  write_file(site.path() / "www/assets/app-1234.js", "console.log('app')");
  // Building the std::string argument stops at the leading zero byte, so the file is empty and its
  // expected body start below is empty too.
  write_file(site.path() / "www/noise.wasm", "\0asm");
  ServiceProcess service({"--web-root", (site.path() / "www").string()});
  auto http = service.client();

  struct Case {
    const char* target;
    int status;
    const char* content_type;
    const char* body_start;
  };
  // Paths without an extension such as /servers/42/channels fall back to index.html. A missing
  // asset gets a JSON 404, and so does each escape attempt, whether plain, percent-encoded or with
  // an encoded NUL.
  const Case cases[] = {
      {"/", 200, "text/html; charset=utf-8", "<!doctype html>"},
      {"/index.html", 200, "text/html; charset=utf-8", "<!doctype html>"},
      {"/assets/app-1234.js", 200, "text/javascript; charset=utf-8", "console.log"},
      {"/noise.wasm", 200, "application/wasm", ""},
      {"/servers/42/channels", 200, "text/html; charset=utf-8", "<!doctype html>"},
      {"/invite/abc?x=1", 200, "text/html; charset=utf-8", "<!doctype html>"},
      {"/assets/missing.js", 404, "application/json; charset=utf-8", "{"},
      {"/../secret.txt", 404, "application/json; charset=utf-8", "{"},
      {"/%2e%2e/secret.txt", 404, "application/json; charset=utf-8", "{"},
      {"/assets/..%2f..%2fsecret.txt", 404, "application/json; charset=utf-8", "{"},
      {"/assets/%00.js", 404, "application/json; charset=utf-8", "{"},
      {"/api/legal/catalog", 200, "application/json; charset=utf-8", "{\"documents\""},
      {"/api/unknown", 404, "application/json; charset=utf-8", "{"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto answer = http.get(c.target);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.header("content-type"), c.content_type);
    // rfind at position 0 tests for a prefix; an empty prefix always matches.
    EXPECT_EQ(answer.body.rfind(c.body_start, 0), 0u) << answer.body.substr(0, 80);
    // No answer may contain the file placed beside the web root.
    EXPECT_EQ(answer.body.find("outside the web root"), std::string::npos);
  }
  auto head = http.request("HEAD", "/", {});
  EXPECT_EQ(head.status, 200);
  // HEAD reports the 37-byte length of index.html: 15 for the doctype, then 7 + 7 + 8 for the
  // title element.
  EXPECT_EQ(head.header("content-length"), "37");
  EXPECT_EQ(http.request("POST", "/index.html", "{}").status, 405);
}

TEST(Transport, StartFailsClearlyOnUnusableSettings) {
  TempDir empty_site;
  TempDir data;
  std::string output;
  // Exit status 1 marks settings that parse but cannot work, here a web root with no index.html.
  EXPECT_EQ(ServiceProcess::run({"--port", "0", "--data-dir", data.path().string(), "--web-root", empty_site.path().string()},
                                &output),
            1);
  EXPECT_NE(output.find("no index.html"), std::string::npos) << output;

  // Status 2 marks rejected arguments: 70000 is above the 65535 port range, and * is refused as an
  // origin.
  EXPECT_EQ(ServiceProcess::run({"--port", "70000"}, &output), 2);
  EXPECT_NE(output.find("--port"), std::string::npos) << output;
  EXPECT_EQ(ServiceProcess::run({"--allow-origin", "*"}, &output), 2);

  // A catalog whose single document has only a slug; the error must name document 1.
  write_file(data.path() / "legal.json", R"({"documents":[{"slug":"terms"}]})");
  EXPECT_EQ(ServiceProcess::run({"--port", "0", "--data-dir", data.path().string(), "--legal-documents",
                                 (data.path() / "legal.json").string()},
                                &output),
            1);
  EXPECT_NE(output.find("legal catalog: document 1"), std::string::npos) << output;
}

class Echo : public http::SocketHandler {
 public:
  void on_text(const std::shared_ptr<http::SocketConnection>& connection, std::string message) override {
    // Replies on the same connection with the message prefixed by echo:.
    connection->send("echo:" + message);
  }
};

TEST(Transport, WebSocketUpgradesShareThePortWithHttp) {
  TempDir data;
  ServiceSettings settings;
  settings.port = 0;
  settings.data_dir = data.path();
  Service service(settings);
  auto echo = std::make_shared<Echo>();
  // The upgrade callback returns either an error response, which the client receives as a plain
  // HTTP result, or the handler that takes over the socket.
  service.server().add_socket_endpoint("/echo", [echo](const http::Request& request) -> http::UpgradeDecision {
    if (http::query_parameter(request.query, "access_token") != "let-me-in") {
      return http::error_response(http::ApiError(401, "auth.authentication_required", "You need to sign in to continue."));
    }
    return echo;
  });
  service.start();
  HttpClient http(service.origin());

  auto socket = WebSocketClient::connect(http, "/echo?access_token=let-me-in");
  ASSERT_TRUE(std::holds_alternative<WebSocketClient>(socket));
  auto& client = std::get<WebSocketClient>(socket);
  client.send_text("hello");
  EXPECT_EQ(client.receive_text(), "echo:hello");
  // 70000 bytes exceed 65535, so the frames need the 64-bit WebSocket length form; the echo adds 5
  // bytes.
  const std::string large(70000, 'z');
  client.send_text(large);
  auto echoed = client.receive_text();
  ASSERT_TRUE(echoed.has_value());
  EXPECT_EQ(echoed->size(), large.size() + 5);
  // Compared with == inside EXPECT_TRUE so that a failure does not print two 70 KB strings.
  EXPECT_TRUE(*echoed == "echo:" + large);
  EXPECT_EQ(http.get("/api/legal/catalog").status, 200);

  auto refused = WebSocketClient::connect(http, "/echo");
  ASSERT_TRUE(std::holds_alternative<HttpResult>(refused));
  EXPECT_EQ(std::get<HttpResult>(refused).status, 401);

  // An unknown path is answered with 404 instead of an upgrade.
  auto nowhere = WebSocketClient::connect(http, "/nowhere");
  ASSERT_TRUE(std::holds_alternative<HttpResult>(nowhere));
  EXPECT_EQ(std::get<HttpResult>(nowhere).status, 404);
}

}  // namespace
}  // namespace quorvel::testing
