/*
 * Tests URL parsing and the open_external_url command. The parsing cases check the normal text and
 * host each input yields, plus inputs that must be refused. The command tests use a
 * RecordingOpener and the fixture's pool to show that refused links reach neither the pool nor the
 * opener, and that the opener receives the normal form. They also check that each failure path
 * keeps its own text. A last test starts a shell-script opener to check that the URL arrives as
 * one argument with no shell interpretation.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "links/open_external_url.hpp"
#include "links/web_url.hpp"
#include "loopback_server.hpp"
#include "platform/posix/spawn_url_opener.hpp"
#include "test_pools.hpp"

namespace quorvel::links {
namespace {

TEST(ParseAbsoluteUrl, WritesTheNormalForm) {
  struct Case {
    const char* input;
    const char* text;
    const char* host;
  };
  // Covers case folding, an empty path written as "/", dot-segment removal, an IPv6 host
  // compressed and without brackets, trimmed whitespace, non-ASCII bytes percent-encoded, and a
  // mailto URL with no host.
  const Case cases[] = {
      {"HTTP://EXAMPLE.COM/Path?Q=1#F", "http://example.com/Path?Q=1#F", "example.com"},
      {"https://example.com", "https://example.com/", "example.com"},
      {"https://example.com?x=1", "https://example.com/?x=1", "example.com"},
      {"https://a.example/b/../c/./d", "https://a.example/c/d", "a.example"},
      {"http://[::1]:8080/x", "http://[::1]:8080/x", "::1"},
      {"  https://x.example/ \n", "https://x.example/", "x.example"},
      {"https://tr.wikipedia.org/wiki/İstanbul", "https://tr.wikipedia.org/wiki/%C4%B0stanbul", "tr.wikipedia.org"},
      {"mailto:ayse@example.com", "mailto:ayse@example.com", ""},
  };
  for (const auto& c : cases) {
    const auto url = parse_absolute_url(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->text, c.text);
    EXPECT_EQ(url->host, c.host);
  }
  // Empty text, no scheme, scheme-relative and plain paths, web URLs with no host, and a malformed
  // authority must all be refused.
  for (const char* bad : {"", "example.com", "//example.com/x", "/path", "http://", "https:foo", "http://a b:x/"}) {
    EXPECT_FALSE(parse_absolute_url(bad)) << bad;
  }
}

class RecordingOpener : public platform::UrlOpener {
 public:
  // start records the URL and reports success, fail records it and reports failure, and crash
  // throws before recording.
  enum class Mode { start, fail, crash };
  Mode mode = Mode::start;
  std::vector<std::string> opened;
  bool open(const std::string& url) override {
    std::lock_guard lock(mutex_);
    if (mode == Mode::crash) throw std::runtime_error("opener crashed");
    opened.push_back(url);
    return mode == Mode::start;
  }

 private:
  std::mutex mutex_;
};

class OpenExternalUrlTest : public ::testing::Test {
 protected:
  bridge::Json open(const std::string& url, bridge::BlockingPool* pool = nullptr) {
    // Uses the fixture's pool unless a test passes its own, such as a refusing one.
    LinkDeps deps{pool ? *pool : pool_, opener_};
    bridge::Invocation call;
    call.command = "open_external_url";
    call.args = {{"url", url}};
    return open_external_url(call, deps);
  }
  std::string failure(const std::string& url, bridge::BlockingPool* pool = nullptr) {
    try {
      open(url, pool);
    } catch (const bridge::CommandError& e) {
      return e.what();
    }
    // This text makes a call that unexpectedly succeeds fail the comparison instead of passing.
    return "(no failure)";
  }

  testing::ThreadPerTaskPool pool_;
  RecordingOpener opener_;
};

TEST_F(OpenExternalUrlTest, OnlyWebLinksReachTheOpener) {
  const std::pair<const char*, const char*> refused[] = {
      {"example.com/page", text::invalid_link},
      {"www.example.com", text::invalid_link},
      {"", text::invalid_link},
      {"mailto:ayse@example.com", text::web_only},
      {"javascript:alert(1)", text::web_only},
      {"JavaScript:alert(1)", text::web_only},
      {"file:///etc/passwd", text::web_only},
      {"ftp://example.com/x", text::web_only},
      {"quorvel://invite/abc", text::web_only},
  };
  for (const auto& [url, expected] : refused) EXPECT_EQ(failure(url), expected) << url;
  EXPECT_TRUE(opener_.opened.empty());
  // Zero submissions shows that every refusal happens before any work goes to the pool.
  EXPECT_EQ(pool_.submitted, 0);
}

TEST_F(OpenExternalUrlTest, TheOpenerGetsTheNormalForm) {
  EXPECT_EQ(open("HTTP://Example.COM/Yol?A=B"), nullptr);
  EXPECT_EQ(open("https://example.com"), nullptr);
  // Both calls reach the opener in order, each with its normal form.
  EXPECT_EQ(opener_.opened, (std::vector<std::string>{"http://example.com/Yol?A=B", "https://example.com/"}));
}

TEST_F(OpenExternalUrlTest, OpenerFailuresHaveTheirOwnTexts) {
  opener_.mode = RecordingOpener::Mode::fail;
  EXPECT_EQ(failure("https://example.com/"), text::browser_failed);
  opener_.mode = RecordingOpener::Mode::crash;
  // An exception other than CommandError from the opener becomes the generic open_failed text.
  EXPECT_EQ(failure("https://example.com/"), text::open_failed);
  testing::RefusingPool stopped;
  opener_.mode = RecordingOpener::Mode::start;
  // A pool that refuses work also yields open_failed, with the opener back in start mode.
  EXPECT_EQ(failure("https://example.com/", &stopped), text::open_failed);
}

TEST(SpawnUrlOpener, PassesTheUrlAsTheOnlyArgumentWithoutAShell) {
  testing::TempDir folder;
  const auto out = folder.path() / "args";
  const auto program = folder.path() / "fake-opener";
  // The script writes the argument count and first argument to a temporary file and renames it, so
  // the reader never sees a half-written file.
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << ".tmp' && mv '"
                         << out.string() << ".tmp' '" << out.string() << "'\n";
  std::filesystem::permissions(program, std::filesystem::perms(0755));
  // A shell reading this URL would split it at the space or run the substitutions, giving more
  // than one argument or a pwned file.
  const std::string url = "https://example.com/a;touch${IFS}pwned$(id)`id`&b=1 2";

  platform::posix::SpawnUrlOpener opener(program.string());
  ASSERT_TRUE(opener.open(url));

  // The opener is not waited for; wait here for what it wrote.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls every 10 ms for up to 20 seconds until the renamed file appears.
  while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(out);
  std::string count, argument;
  std::getline(in, count);
  std::getline(in, argument);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(argument, url);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "pwned"));

  // A program that does not exist makes open return false instead of throwing.
  platform::posix::SpawnUrlOpener missing((folder.path() / "no-such-opener").string());
  EXPECT_FALSE(missing.open(url));
}

}  // namespace
}  // namespace quorvel::links
