/*
 * Starts the service as its own process and checks how it offers desktop releases from the folder
 * given by --release-dir: the manifest latest.json, which answers 204 while absent and 503 while
 * unreadable, and package files, which are served only by exact name from that folder. Each test
 * builds its own TempDir layout, starts a ServiceProcess over it and talks to it through that
 * process's HTTP client. Files written or removed while the service runs change the answers at
 * once. The last test runs the binary directly and expects exit code 1 when the release folder
 * cannot be created.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "support/service_process.hpp"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first so nested targets such as "sub/inner.tar.gz" can be written;
// binary mode keeps every byte as given.
void write_file(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// 64 rounds of all 256 byte values give 16384 bytes, so a byte changed, dropped or reinterpreted
// while serving shows up as a body mismatch.
std::string every_byte() {
  std::string bytes;
  for (int round = 0; round < 64; ++round) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  }
  return bytes;
}

// Without --release-dir the manifest answers 204 with an empty body, and package names answer 404.
TEST(Downloads, WithoutAReleaseFolderNoReleaseIsOffered) {
  ServiceProcess service;
  auto http = service.client();
  const auto manifest = http.get("/downloads/desktop/latest.json");
  EXPECT_EQ(manifest.status, 204);
  EXPECT_EQ(manifest.body, "");
  EXPECT_EQ(http.get("/downloads/desktop/quorvel-0.2.0-linux-x86_64.tar.gz").status, 404);
}

TEST(Downloads, AnEmptyReleaseFolderAnswersNoContentUntilAReleaseIsPublished) {
  TempDir root;
  // Neither this folder nor its parent exists yet; the start must create both, as the is_directory
  // check confirms.
  const fs::path releases = root.path() / "not-yet/releases";
  ServiceProcess service({"--release-dir", releases.string()});
  auto http = service.client();
  EXPECT_TRUE(fs::is_directory(releases));
  EXPECT_EQ(http.get("/downloads/desktop/latest.json?v=0.1.3&target=linux").status, 204);

  // Published while the service runs: offered at once, and gone again once removed.
  const std::string manifest = R"({"version":"0.2.0","url":"http://127.0.0.1/p.tar.gz","signature":"c2ln"})";
  write_file(releases / "latest.json", manifest);
  const auto offered = http.get("/downloads/desktop/latest.json?v=0.1.3&target=linux");
  EXPECT_EQ(offered.status, 200);
  EXPECT_EQ(offered.body, manifest);
  EXPECT_EQ(offered.header("content-type"), "application/json");
  // no-store keeps clients from caching the manifest, so a release removed later, as below, stops
  // being offered to them.
  EXPECT_EQ(offered.header("cache-control"), "no-store");
  fs::remove(releases / "latest.json");
  EXPECT_EQ(http.get("/downloads/desktop/latest.json").status, 204);
}

TEST(Downloads, PackagesAreServedByExactNameFromTheFolderOnly) {
  TempDir root;
  const fs::path releases = root.path() / "releases";
  const std::string package = every_byte();
  write_file(releases / "quorvel-0.2.0-linux-x86_64.tar.gz", package);
  // Three traps beside the real package: a file in a subfolder, a symlink to a file outside the
  // folder, and a relative symlink that points at the package inside it.
  write_file(releases / "sub/inner.tar.gz", "below the folder");
  write_file(root.path() / "secret.key", "outside the folder");
  fs::create_symlink(root.path() / "secret.key", releases / "outside-link.tar.gz");
  fs::create_symlink("quorvel-0.2.0-linux-x86_64.tar.gz", releases / "current.tar.gz");
  ServiceProcess service({"--release-dir", releases.string()});
  auto http = service.client();

  // The relative symlink inside the folder is served, and "%2D" decodes to '-', so the third name
  // matches the package exactly once decoded.
  for (const char* name : {"quorvel-0.2.0-linux-x86_64.tar.gz", "current.tar.gz", "quorvel%2D0.2.0-linux-x86_64.tar.gz"}) {
    SCOPED_TRACE(name);
    const auto answer = http.get(std::string("/downloads/desktop/") + name);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, package);
    EXPECT_EQ(answer.header("content-type"), "application/octet-stream");
  }
  // HEAD reports the full length, 16384, without a body.
  const auto head = http.request("HEAD", "/downloads/desktop/quorvel-0.2.0-linux-x86_64.tar.gz");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("content-length"), std::to_string(package.size()));

  // Each of these must answer 404 with request.not_found and show neither trap's content: raw and
  // encoded "..", subfolder paths, the bare prefix, an unknown name, an embedded NUL and a
  // malformed escape.
  for (const char* target : {
           "/downloads/desktop/../secret.key",
           "/downloads/desktop/..%2Fsecret.key",
           "/downloads/desktop/%2e%2e%2fsecret.key",
           "/downloads/desktop/%2E%2E",
           "/downloads/desktop/outside-link.tar.gz",
           "/downloads/desktop/sub/inner.tar.gz",
           "/downloads/desktop/sub%2Finner.tar.gz",
           "/downloads/desktop/sub",
           "/downloads/desktop/",
           "/downloads/desktop",
           "/downloads/desktop/missing.tar.gz",
           "/downloads/desktop/quorvel-0.2.0-linux-x86_64.tar.gz%00.json",
           "/downloads/desktop/%zz",
       }) {
    SCOPED_TRACE(target);
    const auto answer = http.get(target);
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.json().value("code", ""), "request.not_found");
    EXPECT_EQ(answer.body.find("outside the folder"), std::string::npos);
    EXPECT_EQ(answer.body.find("below the folder"), std::string::npos);
  }
  // Only GET and HEAD are accepted here, and the Allow header says so.
  const auto post = http.request("POST", "/downloads/desktop/latest.json", "{}");
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(post.header("allow"), "GET, HEAD");
}

TEST(Downloads, AnUnreadableManifestIsAnErrorNotARelease) {
  TempDir root;
  const fs::path releases = root.path() / "releases";
  ServiceProcess service({"--release-dir", releases.string()});
  auto http = service.client();
  // Truncated JSON, a JSON array instead of an object, and bytes that are not valid UTF-8: each
  // answers 503 with release.manifest_invalid rather than being offered.
  for (const std::string& manifest : {std::string("{\"version\":"), std::string("[1,2]"), std::string("\xff\xfe")}) {
    SCOPED_TRACE(manifest);
    write_file(releases / "latest.json", manifest);
    const auto answer = http.get("/downloads/desktop/latest.json");
    EXPECT_EQ(answer.status, 503);
    EXPECT_EQ(answer.json().value("code", ""), "release.manifest_invalid");
  }
  fs::remove(releases / "latest.json");
  // A folder in the manifest's place is also unreadable, and the service logs that no release is
  // offered.
  fs::create_directory(releases / "latest.json");
  EXPECT_EQ(http.get("/downloads/desktop/latest.json").status, 503);
  EXPECT_NE(service.log().find("no release is offered"), std::string::npos);
}

TEST(Downloads, AReleaseFolderThatCannotBeMadeStopsTheStart) {
  TempDir root;
  // A regular file where the release folder's parent should be makes creating that folder fail.
  write_file(root.path() / "a-file", "x");
  std::string output;
  // run returns the process exit code and collects its output, which must name the release folder.
  EXPECT_EQ(ServiceProcess::run({"--port", "0", "--data-dir", (root.path() / "data").string(), "--release-dir",
                                 (root.path() / "a-file/releases").string()},
                                &output),
            1);
  EXPECT_NE(output.find("release folder"), std::string::npos) << output;
}

}  // namespace
}  // namespace quorvel::testing
