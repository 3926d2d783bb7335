/*
 * Starts the service as a process over one data folder, stops it and starts it again to check what
 * outlives a restart: an account, its sessions and the token signing key. The first test ends the
 * first process with kill_hard, so only what was stored before registration was answered can be
 * found afterwards. The second stops it normally and checks the key file is readable by its owner
 * only. The third supplies a key file, expects none to be written to the data folder, and expects
 * a key under 32 bytes to stop the start with exit code 1.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/accounts.hpp"
#include "support/service_process.hpp"

namespace quorvel::testing {
namespace {

TEST(Durability, AnAnsweredRegistrationSurvivesKillNine) {
  TempDir data;
  std::string access, refresh;
  {
    ServiceProcess first({}, data.path());
    auto http = first.client();
    auto result = register_user(http, "ada");
    access = result["accessToken"].get<std::string>();
    refresh = result["refreshToken"].get<std::string>();
    // A hard kill gives the process no chance to flush or shut down, so the later login proves the
    // registration was stored before its answer.
    first.kill_hard();
  }
  ServiceProcess second({}, data.path());
  auto http = second.client();
  auto login = http.post("/api/auth/login", {{"identifier", "ada"}, {"password", "correct horse"}});
  EXPECT_EQ(login.status, 200) << login.body;
  // The signing key and the sessions persist too: earlier tokens keep working.
  EXPECT_EQ(http.get("/api/users/me", access).status, 200);
  EXPECT_EQ(http.post("/api/auth/refresh", {{"token", refresh}}).status, 200);
}

TEST(Durability, SigningKeyIsCreatedPrivateAndKeptAcrossRestarts) {
  TempDir data;
  std::string access;
  {
    ServiceProcess first({}, data.path());
    access = register_user(first.client(), "ada")["accessToken"].get<std::string>();
    EXPECT_EQ(first.stop(), 0);
  }
  struct stat info{};
  ASSERT_EQ(::stat((data.path() / "signing-key").c_str(), &info), 0);
  // Only the permission bits are compared: 0600 is read and write for the owner and nothing for
  // anyone else.
  EXPECT_EQ(info.st_mode & 0777, 0600);

  ServiceProcess second({}, data.path());
  EXPECT_EQ(second.client().get("/api/users/me", access).status, 200);
}

TEST(Durability, AGivenSigningKeyIsUsedAndNoneIsWritten) {
  TempDir data;
  TempDir keys;
  {
    std::ofstream(keys.path() / "key") << "c2lnbmluZy1rZXktZm9yLXRlc3RzLW9ubHktLS0tLS0tLS0tLS0tLS0tLS0tLS0t\n";
  }
  ServiceProcess service({"--signing-key-file", (keys.path() / "key").string()}, data.path());
  EXPECT_EQ(register_user(service.client(), "ada")["user"]["username"], "ada");
  // With a key given on the command line, no signing-key file appears in the data folder.
  EXPECT_FALSE(std::filesystem::exists(data.path() / "signing-key"));

  // A key file the service refuses for its length; the start must fail with a message naming the
  // 32-byte minimum.
  std::ofstream(keys.path() / "short") << "c2hvcnQ=\n";
  std::string output;
  EXPECT_EQ(ServiceProcess::run({"--port", "0", "--data-dir", data.path().string(), "--signing-key-file",
                                 (keys.path() / "short").string()},
                                &output),
            1);
  EXPECT_NE(output.find("at least 32 bytes"), std::string::npos) << output;
}

}  // namespace
}  // namespace quorvel::testing
