/*
 * Tests install_package and install_with_elevation on a real folder tree. Each case builds a
 * gzip-compressed tar package in memory and installs it over a fixture folder "Quorvel" that holds
 * an executable, a library and a symlink. testing::snapshot of that folder is compared before and
 * after. Accepted packages must replace the whole folder, whether their files sit under a top
 * folder or at the archive root. Refused packages must throw InstallError, leave the snapshot
 * unchanged and leave nothing beside the application folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "loopback_server.hpp"
#include "test_packages.hpp"
#include "updater/package_install.hpp"

namespace quorvel::updater {
namespace {

using testing::Entry;
using Kind = testing::Entry::Kind;

// An installed application folder "Quorvel" inside a temporary parent folder.
class InstallTest : public ::testing::Test {
 protected:
  // The old install has an executable with mode 0755, a nested file and a relative symlink. A swap
  // that keeps stale files or drops links therefore shows in the snapshot. before_ holds this
  // state for the refusal cases.
  void SetUp() override {
    std::filesystem::create_directories(app_ / "lib");
    std::ofstream(app_ / "quorvel") << "old executable";
    std::filesystem::permissions(app_ / "quorvel", std::filesystem::perms(0755));
    std::ofstream(app_ / "lib" / "old.so") << "old library";
    std::filesystem::create_symlink("lib/old.so", app_ / "current");
    before_ = testing::snapshot(app_);
  }

  // Tests expect this list to hold only "Quorvel", so any scratch or backup folder left in the
  // parent fails them.
  std::vector<std::string> parent_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(parent_.path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // parent_ is declared before app_ and location_ because both are initialised from its path.
  quorvel::testing::TempDir parent_;
  std::filesystem::path app_ = parent_.path() / "Quorvel";
  InstallLocation location_{app_, "quorvel"};
  std::map<std::string, std::string> before_;
};

TEST_F(InstallTest, SwapsInTheFolderInsideThePackage) {
  const auto package = testing::make_tar_gz({
      {.path = "Quorvel", .kind = Kind::directory, .mode = 0755},
      {.path = "Quorvel/quorvel", .content = "new executable", .mode = 0755},
      {.path = "Quorvel/lib", .kind = Kind::directory, .mode = 0755},
      {.path = "Quorvel/lib/new.so", .content = "new library"},
      {.path = "Quorvel/current", .kind = Kind::symlink, .link = "lib/new.so"},
      {.path = "Quorvel/lib/same.so", .kind = Kind::hardlink, .link = "Quorvel/lib/new.so"},
  });

  // A null third argument is passed in every direct install here.
  install_package(package, location_, nullptr);

  const auto after = testing::snapshot(app_);
  // Since old.so is gone, the old folder was replaced rather than merged into.
  EXPECT_EQ(after.count("lib/old.so"), 0u);
  ASSERT_EQ(after.count("quorvel"), 1u);
  EXPECT_NE(after.at("quorvel").find("new executable"), std::string::npos);
  // The hard link names its target by archive path ("Quorvel/lib/new.so"), yet same.so ends up
  // holding the new library's content.
  EXPECT_NE(after.at("lib/same.so").find("new library"), std::string::npos);
  EXPECT_EQ(std::filesystem::read_symlink(app_ / "current"), "lib/new.so");
  // The executable keeps the exec bit taken from the tar entry's mode.
  EXPECT_TRUE((std::filesystem::status(app_ / "quorvel").permissions() & std::filesystem::perms::owner_exec) !=
              std::filesystem::perms::none);
  EXPECT_EQ(parent_entries(), std::vector<std::string>{"Quorvel"});  // no scratch folder left
}

TEST_F(InstallTest, AcceptsContentsAtTheArchiveRoot) {
  install_package(testing::make_tar_gz({{.path = "./quorvel", .content = "v2", .mode = 0755},
                                        {.path = "./share/readme", .content = "hi"}}),
                  location_, nullptr);
  const auto after = testing::snapshot(app_);
  // Entries prefixed "./" become the folder contents directly. A count of three shows nothing from
  // the old install survived.
  EXPECT_EQ(after.size(), 3u);  // quorvel, share, share/readme
  EXPECT_NE(after.at("quorvel").find("v2"), std::string::npos);
  EXPECT_EQ(parent_entries(), std::vector<std::string>{"Quorvel"});
}

TEST_F(InstallTest, RefusedPackagesLeaveTheInstalledFolderUnchanged) {
  const Entry executable{.path = "quorvel", .content = "new", .mode = 0755};
  struct Case {
    const char* name;
    std::vector<Entry> entries;
  };
  // Each case pairs a valid executable with one bad entry, or lacks a regular-file executable.
  // Absolute paths, climbing paths and links, special files and a folder named like the executable
  // must all be refused.
  const Case cases[] = {
      {"dot-dot path", {executable, {.path = "../escaped", .content = "x"}}},
      {"dot-dot inside", {executable, {.path = "lib/../../escaped", .content = "x"}}},
      {"absolute path", {executable, {.path = "/tmp/quorvel-escaped", .content = "x"}}},
      {"absolute link", {executable, {.path = "etc", .kind = Kind::symlink, .link = "/etc"}}},
      {"escaping link", {executable, {.path = "lib/up", .kind = Kind::symlink, .link = "../../.."}}},
      {"escaping hard link", {executable, {.path = "shadow", .kind = Kind::hardlink, .link = "../../etc/shadow"}}},
      {"fifo", {executable, {.path = "pipe", .kind = Kind::fifo}}},
      {"device", {executable, {.path = "null", .kind = Kind::char_device}}},
      {"no executable", {{.path = "readme", .content = "x"}}},
      {"executable is a folder", {{.path = "quorvel", .kind = Kind::directory, .mode = 0755}}},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(install_package(testing::make_tar_gz(c.entries), location_, nullptr), InstallError) << c.name;
    // The snapshot and parent listing are checked after every case, so a half-finished extraction
    // that touched either folder fails too.
    EXPECT_EQ(testing::snapshot(app_), before_) << c.name;
    EXPECT_EQ(parent_entries(), std::vector<std::string>{"Quorvel"}) << c.name;
  }
  // The absolute-path entry must not have been written anywhere on the system.
  EXPECT_FALSE(std::filesystem::exists("/tmp/quorvel-escaped"));
}

// Each link reads as inside on its own; followed through the package's other links it leads
// above the application folder (or, for a write through the chain, above the update's own
// scratch folder into the folder that holds the application).
TEST_F(InstallTest, LinkChainsThatLeaveTheFolderAreRefused) {
  // The executable entry is shared by every case so that only the link entries differ.
  const Entry executable{.path = "quorvel", .content = "new", .mode = 0755};
  const auto dir = [](const char* path) { return Entry{.path = path, .kind = Kind::directory, .mode = 0755}; };
  const auto link = [](const char* path, const char* target) {
    return Entry{.path = path, .kind = Kind::symlink, .link = target};
  };
  // sub/d points to ".." and so reaches the extraction root. up is sub/d/.., which is the root's
  // parent.
  const std::vector<Entry> one_level = {executable, dir("sub"), link("sub/d", ".."), link("up", "sub/d/..")};
  // sub/e is ../up, which reaches the same place as up. far is sub/e/.., one level further up.
  const std::vector<Entry> to_the_parent = {executable, dir("sub"), link("sub/d", ".."), link("up", "sub/d/.."),
                                            link("sub/e", "../up"), link("far", "sub/e/..")};
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::string refusal;
  };
  // Each case names part of the expected message, so the test shows which check refused it, not
  // only that something threw.
  const std::string outside = "links outside itself through its own links";
  std::vector<Case> cases = {
      {"one-level chain", one_level, outside},
      {"three-level chain",
       {executable, dir("a"), dir("a/b"), dir("a/b/c"), link("a/b/c/l1", ".."), link("a/b/l2", "c/l1/.."),
        link("a/l3", "b/l2/.."), link("up", "a/l3/..")},
       outside},
      {"chain whose inner link comes last",
       {executable, dir("sub"), link("up", "sub/d/.."), link("sub/d", "..")},
       outside},
      {"link from the top folder to its parent",
       {{.path = "Quorvel/quorvel", .content = "new", .mode = 0755}, link("Quorvel/up", "..")},
       outside},
      {"file written through the chain", to_the_parent, "writes through its own link far"},
      {"hard link through the chain", to_the_parent, "hard-links through its own link"},
      {"link loop", {executable, link("a", "b"), link("b", "a")}, "link that cannot be resolved"},
  };
  // These appends depend on cases 4 and 5 staying at those positions in the list above.
  cases[4].entries.push_back({.path = "far/escaped", .content = "outside"});
  cases[5].entries.push_back({.path = "stolen", .kind = Kind::hardlink, .link = "far/Quorvel/quorvel"});
  for (const auto& c : cases) {
    try {
      install_package(testing::make_tar_gz(c.entries), location_, nullptr);
      ADD_FAILURE() << c.name << ": installed";
    } catch (const InstallError& e) {
      // The message only has to contain the refusal text; the rest of it may vary.
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << c.name << ": " << e.what();
    }
    EXPECT_EQ(testing::snapshot(app_), before_) << c.name;
    EXPECT_EQ(parent_entries(), std::vector<std::string>{"Quorvel"}) << c.name;
  }
}

// These links climb and come back down (current/../current) or point at the folder itself (".").
// They stay inside, so they must be kept.
TEST_F(InstallTest, LinkChainsThatStayInsideAreKept) {
  install_package(testing::make_tar_gz({
                      {.path = "quorvel", .content = "new", .mode = 0755},
                      {.path = "lib", .kind = Kind::directory, .mode = 0755},
                      {.path = "lib/v2", .kind = Kind::directory, .mode = 0755},
                      {.path = "lib/v2/foo.so", .content = "foo"},
                      {.path = "lib/current", .kind = Kind::symlink, .link = "v2"},
                      {.path = "lib/latest", .kind = Kind::symlink, .link = "current/../current"},
                      {.path = "libfoo.so", .kind = Kind::symlink, .link = "lib/latest/foo.so"},
                      {.path = "self", .kind = Kind::symlink, .link = "."},
                  }),
                  location_, nullptr);
  const auto after = testing::snapshot(app_);
  // The snapshot value for a link holds its target text. Finding "lib/latest/foo.so" there shows
  // the link was kept as written, and reading through it must reach foo.so's content.
  EXPECT_NE(after.at("libfoo.so").find("lib/latest/foo.so"), std::string::npos);
  std::ifstream library(app_ / "libfoo.so");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(library), {}), "foo");
}

TEST_F(InstallTest, DamagedArchivesAreRefused) {
  // Bytes that vary with the index compress poorly, so the package stays large and half of it cuts
  // the gzip stream mid-way.
  std::string noise(100000, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  auto package = testing::make_tar_gz({{.path = "quorvel", .content = noise, .mode = 0755}});
  // The damaged inputs are an empty input, bytes that are not gzip, and the first half of a valid
  // package.
  const std::vector<std::vector<std::uint8_t>> cases = {
      {},
      {'n', 'o', 't', ' ', 'g', 'z'},
      std::vector<std::uint8_t>(package.begin(), package.begin() + static_cast<long>(package.size() / 2)),
  };
  for (const auto& damaged : cases) {
    EXPECT_THROW(install_package(damaged, location_, nullptr), InstallError) << damaged.size() << " of " << package.size();
    EXPECT_EQ(testing::snapshot(app_), before_);
    EXPECT_EQ(parent_entries(), std::vector<std::string>{"Quorvel"});
  }
}

// Runs the privileged step directly: pkexec needs an authentication agent and a person to
// approve, neither of which a test has. The script it would run as root is the real one.
class DirectRunner : public platform::ElevatedRunner {
 public:
  // Each argv is recorded and run as the current user. A nonzero exit becomes false plus an error
  // text, the same shape a declined approval takes.
  bool run(const std::vector<std::string>& argv, std::string& error) override {
    calls.push_back(argv);
    if (quorvel::testing::run_program(argv) != 0) {
      error = "script failed";
      return false;
    }
    return true;
  }
  std::vector<std::vector<std::string>> calls;
};

TEST_F(InstallTest, TheElevatedReplacementSwapsTheFolderToo) {
  DirectRunner runner;
  install_with_elevation(testing::make_tar_gz({{.path = "Quorvel/quorvel", .content = "elevated", .mode = 0755}}),
                         location_, runner);
  // Exactly one elevated call is expected. It goes through /bin/sh, and its last argument is the
  // canonical application folder.
  ASSERT_EQ(runner.calls.size(), 1u);
  EXPECT_EQ(runner.calls[0][0], "/bin/sh");
  EXPECT_EQ(runner.calls[0].back(), std::filesystem::weakly_canonical(app_).string());
  const auto after = testing::snapshot(app_);
  // Only the new executable remains, so the elevated path also replaces the whole folder.
  EXPECT_EQ(after.size(), 1u);
  EXPECT_NE(after.at("quorvel").find("elevated"), std::string::npos);
  EXPECT_EQ(parent_entries(), std::vector<std::string>{"Quorvel"});
}

TEST_F(InstallTest, ARefusedApprovalLeavesTheFolderUnchanged) {
  // This runner declines every request without running anything.
  struct Refusing : platform::ElevatedRunner {
    bool run(const std::vector<std::string>&, std::string& error) override {
      error = "refused";
      return false;
    }
  } refusing;
  EXPECT_THROW(install_with_elevation(testing::make_tar_gz({{.path = "quorvel", .content = "x", .mode = 0755}}),
                                      location_, refusing),
               InstallError);
  // The declined approval must leave the installed folder exactly as it was.
  EXPECT_EQ(testing::snapshot(app_), before_);
}

}  // namespace
}  // namespace quorvel::updater
