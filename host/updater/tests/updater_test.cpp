/*
 * Runs the check and install commands end to end against a loopback HTTP server that serves a
 * manifest and a package signed with a real minisign key. Each case starts with an application
 * folder holding a "quorvel" executable and a data file, plus a snapshot of that folder taken in
 * SetUp. It also gets an event sink that records progress payloads and a restarter that records
 * the restart instead of performing it. Cases publish a release, run a command, and then compare
 * the error text, the sequence of event kinds, the server's requests and the folder snapshot
 * against what they expect.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "local_service.hpp"
#include "loopback_server.hpp"
#include "test_packages.hpp"
#include "updater/updater.hpp"

namespace quorvel::updater {
namespace {

using testing::Entry;
using Kind = testing::Entry::Kind;
using quorvel::testing::Route;

class RecordingEvents : public bridge::EventSink {
 public:
  // A mutex guards the list, since emit may be called while a download runs; every event must be
  // the progress event.
  void emit(std::string_view event, const bridge::Json& payload) override {
    std::lock_guard lock(mutex_);
    EXPECT_EQ(event, progress_event);
    payloads.push_back(payload);
  }
  // Only consecutive "progress" entries merge: started, progress, progress, finished becomes
  // started, progress, finished, while two "started" entries in a row would stay two.
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const auto& p : payloads) {
      if (out.empty() || out.back() != p["kind"] || p["kind"] != "progress") out.push_back(p["kind"]);
    }
    return out;  // runs of "progress" collapsed into one
  }
  std::vector<bridge::Json> payloads;

 private:
  std::mutex mutex_;
};

// The restart ends the process in the application; here it is recorded and reported as failed
// or as done, so that the command's answer can be observed.
class RecordingRestarter : public platform::AppRestarter {
 public:
  // Restarted does not derive from std::exception, so it passes the catch-all in
  // install_app_update and reaches failure_of_install. With fail set, the error text is returned
  // instead, as a failed exec would return it.
  std::string restart(const std::filesystem::path& executable) override {
    restarted.push_back(executable);
    if (fail) return "exec failed";
    throw Restarted{};
  }
  struct Restarted {};
  std::vector<std::filesystem::path> restarted;
  bool fail = false;
};

// The loopback server stands in for the update endpoint: it serves the manifest at
// /downloads/desktop/latest.json and packages beside it.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 0.1.3 is the installed version that every case compares releases against.
    context_.identity.version = "0.1.3";
    context_.updater.pubkey = signer_.public_key_setting();
    context_.updater.endpoints = {
        server_.url("/downloads/desktop/latest.json?v={{current_version}}&t=%7B%7Btarget%7D%7D&a={{arch}}&b={{bundle_type}}")};
    std::filesystem::create_directories(app_);
    // The installed executable holds its version as text, so the snapshot shows which version is
    // in place after an install.
    std::ofstream(app_ / "quorvel") << "0.1.3";
    std::filesystem::permissions(app_ / "quorvel", std::filesystem::perms(0755));
    std::ofstream(app_ / "data.txt") << "installed";
    // before_ is the state that every failed command must leave untouched.
    before_ = testing::snapshot(app_);
  }

  std::vector<std::uint8_t> good_package() const {
    // Entries sit under a top folder Quorvel/, with the executable at 0755 and the data file at
    // the default 0644.
    return testing::make_tar_gz({{.path = "Quorvel/quorvel", .content = "0.2.0", .mode = 0755},
                                 {.path = "Quorvel/data.txt", .content = "updated"}});
  }

  // Serves `package` as release `version` with `signature` in the platforms form.
  void publish(const std::string& version, const std::vector<std::uint8_t>& package, const std::string& signature) {
    // The manifest names only the linux-x86_64-tar platform, which the updater has to match for
    // this host.
    server_.route("/downloads/desktop/quorvel.tar.gz", {.bytes = package});
    const bridge::Json manifest = {
        {"version", version},
        {"notes", "Yeni sürüm"},
        {"pub_date", "2026-12-15T09:00:00Z"},
        {"platforms",
         {{"linux-x86_64-tar", {{"url", server_.url("/downloads/desktop/quorvel.tar.gz")}, {"signature", signature}}}}}};
    server_.route("/downloads/desktop/latest.json", {.body = manifest.dump()});
  }

  bridge::Json check_command() { return check_for_app_update({}, deps_); }
  void install_command() { install_app_update({}, deps_); }

  // Maps the three outcomes to one string: the command's error text, "(restarted)" when the
  // restarter was reached, or "(answered)" when the command returned normally.
  std::string failure_of_install() {
    try {
      install_command();
    } catch (const bridge::CommandError& e) {
      return e.what();
    } catch (const RecordingRestarter::Restarted&) {
      return "(restarted)";
    }
    return "(answered)";
  }
  std::string failure_of_check() {
    try {
      check_command();
    } catch (const bridge::CommandError& e) {
      return e.what();
    }
    return "(answered)";
  }

  // Declaration order matters here. parent_ is built before app_ derives its path from it, and
  // deps_ comes last because it holds references to context_, events_, restarter_ and app_.
  const testing::MinisignKeys& signer_ = testing::release_keys();
  quorvel::testing::LoopbackServer server_;
  quorvel::testing::TempDir parent_;
  std::filesystem::path app_ = parent_.path() / "Quorvel";
  std::map<std::string, std::string> before_;
  config::Context context_;
  RecordingEvents events_;
  RecordingRestarter restarter_;
  UpdaterDeps deps_{context_, events_, restarter_, nullptr, {app_, "quorvel"}};
};

TEST_F(UpdaterTest, CheckAnswersTheNewerRelease) {
  // A leading v in the manifest version is accepted and reported without it. A check never
  // verifies the signature, so any text will do.
  publish("v0.2.0", good_package(), "sig");
  const bridge::Json info = check_command();
  EXPECT_EQ(info, (bridge::Json{{"version", "0.2.0"},
                                {"currentVersion", "0.1.3"},
                                {"notes", "Yeni sürüm"},
                                {"pubDate", "2026-12-15T09:00:00Z"}}));
  const auto requests = server_.requests();
  // A check makes exactly one request, the manifest, with every placeholder filled in.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/downloads/desktop/latest.json?v=0.1.3&t=linux&a=x86_64&b=tar");
  EXPECT_EQ(requests[0].header("Accept"), "application/json");
  EXPECT_EQ(requests[0].header("User-Agent"), "quorvel-updater/0.1.3");
}

TEST_F(UpdaterTest, AnEqualOrLowerReleaseIsNeverInstalled) {
  // A genuine, correctly signed package: only its version keeps it out.
  const auto package = good_package();
  const std::string signature = signer_.sign(package);
  // 0.1.3-rc.1 is a pre-release of the installed version and so sorts below it; an equal version
  // also counts as no update.
  for (const char* version : {"0.1.3", "v0.1.3", "0.1.2", "v0.0.9", "0.1.3-rc.1"}) {
    publish(version, package, signature);
    EXPECT_EQ(check_command(), nullptr) << version;
    EXPECT_EQ(failure_of_install(), text::no_update) << version;
  }
  // The answer comes from the manifest alone: no package is fetched, so no progress is shown.
  for (const auto& request : server_.requests()) EXPECT_TRUE(request.path.starts_with("/downloads/desktop/latest.json"));
  EXPECT_TRUE(events_.payloads.empty());
  EXPECT_TRUE(restarter_.restarted.empty());
  EXPECT_EQ(testing::snapshot(app_), before_);
}

TEST_F(UpdaterTest, NoContentMeansNoUpdate) {
  // 204 No Content ends the check as no update.
  server_.route("/downloads/desktop/latest.json", {.status = 204});
  EXPECT_EQ(check_command(), nullptr);
  EXPECT_EQ(failure_of_install(), text::no_update);
  EXPECT_TRUE(events_.payloads.empty());
  EXPECT_EQ(testing::snapshot(app_), before_);
}

TEST_F(UpdaterTest, AFailingEndpointPassesToTheNext) {
  quorvel::testing::LoopbackServer broken;
  broken.route("/latest.json", {.status = 500});
  // The first endpoint answers 500 and the second refuses the connection, which is a transport
  // error. Both are skipped with a warning, and the third answers.
  context_.updater.endpoints = {broken.url("/latest.json"), "http://127.0.0.1:1/latest.json",
                                server_.url("/downloads/desktop/latest.json")};
  publish("0.2.0", good_package(), "sig");
  EXPECT_EQ(check_command()["version"], "0.2.0");
}

TEST_F(UpdaterTest, CheckFailuresHaveTheirTexts) {
  struct Case {
    const char* name;
    Route manifest;
    const char* check_text;
    const char* install_text;
  };
  // Every case fails without a timeout and maps to the generic texts. A 500 from the only endpoint
  // exhausts the list. A body that is not JSON, has no entry for this platform or has no url fails
  // to parse. A body ten bytes over manifest_size_limit is stopped while it downloads.
  const Case cases[] = {
      {"server error", {.status = 500}, text::check_failed, text::lookup_failed},
      {"not json", {.body = "<html>"}, text::check_failed, text::lookup_failed},
      {"only other platforms",
       {.body = R"({"version":"0.2.0","platforms":{"darwin-x86_64":{"url":"http://x/p","signature":"s"}}})"},
       text::check_failed, text::lookup_failed},
      {"no url", {.body = R"({"version":"0.2.0","signature":"s"})"}, text::check_failed, text::lookup_failed},
      {"oversized manifest", {.body = std::string(manifest_size_limit + 10, ' ')}, text::check_failed,
       text::lookup_failed},
  };
  for (const auto& c : cases) {
    server_.route("/downloads/desktop/latest.json", c.manifest);
    EXPECT_EQ(failure_of_check(), c.check_text) << c.name;
    EXPECT_EQ(failure_of_install(), c.install_text) << c.name;
  }
  EXPECT_TRUE(events_.payloads.empty());
}

TEST_F(UpdaterTest, AnEndpointThatNeverAnswersTimesOut) {
  // Pins the real limit, then shortens it below so the test does not wait 12 s.
  EXPECT_EQ(check_limit, std::chrono::seconds(12));
  // The server never answers, so the client's timeout fires; check and install report that timeout
  // with different texts.
  server_.route("/downloads/desktop/latest.json", {.hang = true});
  deps_.limit = std::chrono::milliseconds(500);  // the same path as the 12 s limit, sooner
  EXPECT_EQ(failure_of_check(), text::check_timed_out);
  EXPECT_EQ(failure_of_install(), text::lookup_timed_out);
}

TEST_F(UpdaterTest, AnUnreadableConfigurationFailsBothCommands) {
  // Key texts that are empty, not base64, or in the public-key file shape with a key line the
  // parser rejects; then a valid key with no endpoints, or with a non-web endpoint.
  const std::vector<std::pair<std::string, std::vector<std::string>>> configs = {
      {"", context_.updater.endpoints},
      {"not a key", context_.updater.endpoints},
      {testing::base64("untrusted comment: x\nRWQ=\n"), context_.updater.endpoints},
      {signer_.public_key_setting(), {}},
      {signer_.public_key_setting(), {"ftp://example.com/latest.json"}},
  };
  for (const auto& [key, endpoints] : configs) {
    context_.updater.pubkey = key;
    context_.updater.endpoints = endpoints;
    EXPECT_EQ(failure_of_check(), text::config_invalid) << key;
    EXPECT_EQ(failure_of_install(), text::config_invalid) << key;
  }
  // The configuration is checked before any request, so the server saw none.
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(UpdaterTest, InstallDownloadsVerifiesSwapsAndRestarts) {
  const auto package = good_package();
  publish("0.2.0", package, signer_.sign(package));

  // Reaching the restarter means the download, the verification and the swap all succeeded.
  EXPECT_EQ(failure_of_install(), "(restarted)");

  // The restart targets the executable at its original path.
  EXPECT_EQ(restarter_.restarted, std::vector<std::filesystem::path>{app_ / "quorvel"});
  const auto after = testing::snapshot(app_);
  EXPECT_NE(after.at("quorvel").find("0.2.0"), std::string::npos);
  EXPECT_NE(after.at("data.txt").find("updated"), std::string::npos);

  ASSERT_GE(events_.payloads.size(), 3u);
  EXPECT_EQ(events_.kinds(), (std::vector<std::string>{"started", "progress", "finished"}));
  const auto& started = events_.payloads.front();
  // started carries the declared length and 0 downloaded bytes, with no chunk length.
  EXPECT_EQ(started, (bridge::Json{{"kind", "started"}, {"version", "0.2.0"}, {"contentLength", package.size()},
                                   {"chunkLength", nullptr}, {"downloadedBytes", 0}}));
  std::uint64_t total = 0;
  // Every event between the first and the last is a progress event whose downloadedBytes is the
  // running sum of chunk lengths.
  for (std::size_t i = 1; i + 1 < events_.payloads.size(); ++i) {
    const auto& p = events_.payloads[i];
    total += p["chunkLength"].get<std::uint64_t>();
    EXPECT_EQ(p["downloadedBytes"], total);
    EXPECT_EQ(p["contentLength"], package.size());
    EXPECT_EQ(p["version"], "0.2.0");
  }
  EXPECT_EQ(total, package.size());
  // finished carries only kind and version; its length fields are null.
  EXPECT_EQ(events_.payloads.back(), (bridge::Json{{"kind", "finished"}, {"version", "0.2.0"}, {"contentLength", nullptr},
                                                   {"chunkLength", nullptr}, {"downloadedBytes", nullptr}}));

  const auto requests = server_.requests();
  // Two requests: the manifest, then the package with a binary Accept header.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].path, "/downloads/desktop/quorvel.tar.gz");
  EXPECT_EQ(requests[1].header("Accept"), "application/octet-stream");
  EXPECT_EQ(requests[1].header("User-Agent"), "quorvel-updater/0.1.3");
}

TEST_F(UpdaterTest, ALegacySignatureInstallsToo) {
  const auto package = good_package();
  // legacy signs the file itself rather than its hash, and that form is accepted as well.
  publish("0.2.0", package, signer_.sign(package, {.legacy = true}));
  EXPECT_EQ(failure_of_install(), "(restarted)");
  EXPECT_NE(testing::snapshot(app_).at("quorvel").find("0.2.0"), std::string::npos);
}

TEST_F(UpdaterTest, BadReleasesFailAfterTheProgressAndChangeNothing) {
  const auto package = good_package();
  const std::string signature = signer_.sign(package);
  auto flipped = package;
  // Flipping one bit in the middle damages the package after it was signed.
  flipped[flipped.size() / 2] ^= 0x01;
  // A second key pair, costing one more minisign run, for signatures by an untrusted key.
  const testing::MinisignKeys other_key;
  // Correctly signed archives that would write outside the folder they are unpacked into.
  const std::string escaped = "quorvel-updater-escaped";
  const auto signed_archive = [&](std::vector<Entry> entries) {
    // Each archive starts with a normal executable entry at the top level, so only the escaping
    // entry after it makes the archive bad.
    entries.insert(entries.begin(), {.path = "quorvel", .content = "evil", .mode = 0755});
    const auto bytes = testing::make_tar_gz(entries);
    return std::make_pair(bytes, signer_.sign(bytes));
  };
  const auto dot_dot = signed_archive({{.path = "../../" + escaped, .content = "x"}});
  const auto absolute = signed_archive({{.path = "/tmp/" + escaped, .content = "x"}});
  // lib is a link to ../.., and the next entry writes through it.
  const auto escaping_link = signed_archive(
      {{.path = "lib", .kind = Kind::symlink, .link = "../.."}, {.path = "lib/" + escaped, .content = "x"}});

  struct Case {
    const char* name;
    std::vector<std::uint8_t> served;
    std::string signature;
  };
  // Each case serves a package with a signature. The signatures are another key's, the same with
  // the trusted key's id copied in so that matching ids alone cannot pass, none at all, and a text
  // that is no signature file. The packages include damaged bytes and one cut 20 bytes short,
  // which reaches compressed data because the writer adds no padding. One signature has its
  // trusted comment edited after signing, and three signed archives escape their folder.
  const Case cases[] = {
      {"wrong key", package, other_key.sign(package)},
      {"wrong key with the trusted key's id", package, testing::with_key_id_of(other_key.sign(package), signer_)},
      {"no signature", package, ""},
      {"malformed signature", package, "bm90IGEgc2lnbmF0dXJl"},
      {"one flipped byte", flipped, signature},
      {"truncated package", std::vector<std::uint8_t>(package.begin(), package.end() - 20), signature},
      {"edited trusted comment", package,
       testing::with_trusted_comment(signature, "timestamp:1765800000\tfile:quorvel-9.9.9-linux-x86_64.tar.gz")},
      {"archive entry with ..", dot_dot.first, dot_dot.second},
      {"archive entry with an absolute path", absolute.first, absolute.second},
      {"archive link escaping the folder", escaping_link.first, escaping_link.second},
  };

  for (const auto& c : cases) {
    // Each case starts with an empty event list, so kinds() sees only its own events.
    events_.payloads.clear();
    publish("0.2.0", c.served, c.signature);
    EXPECT_EQ(failure_of_install(), text::install_failed) << c.name;
    // Every case downloads completely, so it fails after finished, with error emitted last.
    EXPECT_EQ(events_.kinds(), (std::vector<std::string>{"started", "progress", "finished", "error"})) << c.name;
    EXPECT_EQ(events_.payloads.back(), (bridge::Json{{"kind", "error"}, {"version", "0.2.0"}, {"contentLength", nullptr},
                                                     {"chunkLength", nullptr}, {"downloadedBytes", nullptr}}))
        << c.name;
    EXPECT_EQ(testing::snapshot(app_), before_) << c.name;
  }
  EXPECT_TRUE(restarter_.restarted.empty());
  // None of the escaping entries left a file in /tmp, beside the application folder or one level
  // above.
  EXPECT_FALSE(std::filesystem::exists("/tmp/" + escaped));
  EXPECT_FALSE(std::filesystem::exists(parent_.path() / escaped));
  EXPECT_FALSE(std::filesystem::exists(parent_.path().parent_path() / escaped));
}

// The endpoint `make run` uses: the local service answers "no update" from an empty release
// folder and serves what a publisher puts there, so the whole path runs against it here.
TEST_F(UpdaterTest, TheLocalServicePublishesReleasesFromItsFolder) {
  // The local service starts with an empty release folder, which answers as no update.
  const testing::LocalService service;
  // Only current_version is a placeholder in this URL.
  context_.updater.endpoints = {service.origin() + "/downloads/desktop/latest.json?current={{current_version}}"};
  EXPECT_EQ(check_command(), nullptr);
  EXPECT_EQ(failure_of_install(), text::no_update);

  const auto write = [](const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  const auto package = good_package();
  const std::string name = "quorvel-0.2.0-linux-x86_64.tar.gz";
  const bridge::Json manifest = {
      {"version", "0.2.0"},
      {"notes", "Yerel sürüm"},
      {"pub_date", "2026-12-15T12:00:00Z"},
      {"platforms",
       {{"linux-x86_64-tar",
         {{"url", service.origin() + "/downloads/desktop/" + name}, {"signature", signer_.sign(package)}}}}}};

  // A package changed after it was signed is refused and changes nothing.
  auto tampered = package;
  // The manifest carries the signature of the untouched package while the served file is the
  // tampered one.
  tampered[tampered.size() / 3] ^= 0x20;
  write(service.release_dir() / name, tampered);
  const std::string published = manifest.dump();
  write(service.release_dir() / "latest.json", {published.begin(), published.end()});
  // A check only reads the manifest, so the tampered package still shows as a release.
  EXPECT_EQ(check_command()["version"], "0.2.0");
  EXPECT_EQ(failure_of_install(), text::install_failed);
  EXPECT_EQ(events_.kinds(), (std::vector<std::string>{"started", "progress", "finished", "error"}));
  EXPECT_EQ(testing::snapshot(app_), before_);

  events_.payloads.clear();
  // Writing the real package under the same name makes the next install succeed without changing
  // the manifest.
  write(service.release_dir() / name, package);
  EXPECT_EQ(failure_of_install(), "(restarted)");
  EXPECT_EQ(events_.kinds(), (std::vector<std::string>{"started", "progress", "finished"}));
  EXPECT_EQ(events_.payloads.front()["contentLength"], package.size());
  EXPECT_NE(testing::snapshot(app_).at("quorvel").find("0.2.0"), std::string::npos);
}

TEST_F(UpdaterTest, ADownloadThatBreaksOffEmitsOnlyError) {
  const auto package = good_package();
  const std::string signature = signer_.sign(package);
  publish("0.2.0", package, signature);
  // A 404 is rejected before any byte is accepted: no started event, only error.
  server_.route("/downloads/desktop/quorvel.tar.gz", {.status = 404});
  EXPECT_EQ(failure_of_install(), text::install_failed);
  EXPECT_EQ(events_.kinds(), std::vector<std::string>{"error"});

  events_.payloads.clear();
  // The server declares 100 bytes more than it sends, so the transfer breaks off after some
  // progress and before finished.
  server_.route("/downloads/desktop/quorvel.tar.gz", {.bytes = package, .declared_length = package.size() + 100});
  EXPECT_EQ(failure_of_install(), text::install_failed);
  EXPECT_EQ(events_.kinds(), (std::vector<std::string>{"started", "progress", "error"}));
  EXPECT_EQ(testing::snapshot(app_), before_);
}

TEST_F(UpdaterTest, AFailedRestartIsReportedAsAFailure) {
  const auto package = good_package();
  publish("0.2.0", package, signer_.sign(package));
  // The restarter returns an error instead of throwing, so install reports a failure after
  // finished.
  restarter_.fail = true;
  EXPECT_EQ(failure_of_install(), text::install_failed);
  EXPECT_EQ(events_.kinds(), (std::vector<std::string>{"started", "progress", "finished", "error"}));
}

}  // namespace
}  // namespace quorvel::updater
