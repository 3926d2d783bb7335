/*
 * Tests the list of local development hosts, the default self-signed setting, and TLS acceptance
 * against loopback servers that share one self-signed certificate.
 */
#include <gtest/gtest.h>

#include "loopback_server.hpp"
#include "transfers/http_client.hpp"

namespace quorvel::transfers {
namespace {

TEST(LocalDevelopmentHosts, AreExactlyTheFive) {
  for (const char* host : {"localhost", "127.0.0.1", "host.docker.internal", "host.containers.internal", "::1"}) {
    EXPECT_TRUE(is_local_development_host(host)) << host;
  }
  // Matching is exact string equality, so other loopback addresses, the bracketed IPv6 form,
  // longer names and the empty string are all refused.
  for (const char* host : {"127.0.0.2", "localhost.example.com", "example.com", "0.0.0.0", "[::1]", ""}) {
    EXPECT_FALSE(is_local_development_host(host)) << host;
  }
}

TEST(HttpClientSettings, SelfSignedCertificatesAreRefusedByDefault) {
  EXPECT_FALSE(HttpClientSettings{}.accept_self_signed_on_local_hosts);
  EXPECT_FALSE(HttpClientSettings::from_build().accept_self_signed_on_local_hosts);
}

// A https server with a self-signed certificate valid for localhost, 127.0.0.1 and 127.0.0.2,
// so that only the chain of trust, never the name, decides.
class SelfSignedTest : public ::testing::Test {
 protected:
  testing::TempDir folder_;
  // Member order matters: folder_ is constructed first, so the certificate files can be written
  // into it.
  testing::LoopbackServer::Tls tls_ = testing::make_self_signed_certificate(folder_.path());

  HttpResult fetch(const std::string& url, bool accept_self_signed) {
    const auto parsed = links::parse_absolute_url(url);
    EXPECT_TRUE(parsed);
    auto client = build_local_aware_http_client(*parsed, {.accept_self_signed_on_local_hosts = accept_self_signed});
    EXPECT_TRUE(client);
    std::string body;
    return client->get(parsed->text, [&](std::span<const std::uint8_t> chunk) {
      body.append(chunk.begin(), chunk.end());
      return true;
    });
  }
};

TEST_F(SelfSignedTest, AcceptedOnlyOnLocalHostsWithTheSettingOn) {
  testing::LoopbackServer local("127.0.0.1", tls_);
  local.route("/f", {.body = "ok"});
  testing::LoopbackServer other("127.0.0.2", tls_);
  other.route("/f", {.body = "ok"});

  const HttpResult by_name = fetch(local.url("/f", "localhost"), true);
  EXPECT_TRUE(by_name.transport_ok()) << by_name.error;
  EXPECT_EQ(by_name.status, 200);
  EXPECT_TRUE(fetch(local.url("/f"), true).transport_ok());

  // 127.0.0.2 is loopback too, but not one of the development hosts.
  EXPECT_EQ(fetch(other.url("/f"), true).code, CURLE_PEER_FAILED_VERIFICATION);
  // With the setting off, the same server fails verification whether it is reached by name or by
  // address.
  EXPECT_EQ(fetch(local.url("/f", "localhost"), false).code, CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_EQ(fetch(local.url("/f"), false).code, CURLE_PEER_FAILED_VERIFICATION);
}

}  // namespace
}  // namespace quorvel::transfers
