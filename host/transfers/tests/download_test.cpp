/*
 * Drives download_attachment_to_path against a loopback server and a scripted save dialog in a
 * temporary folder, through the TransferTest fixture. The tests cover the saved bytes and the
 * answered path, keeping the file mode on replace, and redirects with chunked bodies. They also
 * cover rejection of bad links and arguments before any dialog, cancel and dialog failure, and
 * that failed downloads leave the chosen file and its folder as they were.
 */
#include "transfer_fixture.hpp"

namespace quorvel::transfers {
namespace {

class DownloadTest : public TransferTest {
 protected:
  bridge::Json download(const std::string& url, const std::string& file_name = "rapor.pdf") {
    return download_attachment_to_path(
        invocation("download_attachment_to_path", {{"url", url}, {"fileName", file_name}}), deps_);
  }
  // Nothing but the chosen file (if any) may be left in the folder.
  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(DownloadTest, SavesTheBodyWhereTheUserChoseAndAnswersThePath) {
  // Every byte value is served, so any text-mode or encoding change to the body would show up in
  // the comparison.
  const auto bytes = all_byte_values();
  server_.route("/files/a", {.bytes = bytes});
  dialog_.answer = folder_.path() / "kayıt.bin";

  // The page's name is only a suggestion: the dialog sees "_etc_passwd", while the file goes
  // wherever the dialog's answer points.
  const bridge::Json answer = download(server_.url("/files/a"), "  ../etc/passwd");

  EXPECT_EQ(answer, (folder_.path() / "kayıt.bin").string());
  EXPECT_EQ(read_file(dialog_.answer), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(dialog_.asked, std::vector<std::string>{"_etc_passwd"});
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/files/a");
  // Only the final file remains, so the write left no temporary file behind.
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"kayıt.bin"});
}

TEST_F(DownloadTest, ReplacesAnExistingFileKeepingItsMode) {
  server_.route("/files/a", {.body = "new contents"});
  dialog_.answer = folder_.path() / "old.txt";
  // The old contents are longer than the new ones, so a write that did not truncate would leave a
  // tail behind.
  write_file(dialog_.answer, "old contents that were longer");
  std::filesystem::permissions(dialog_.answer, std::filesystem::perms(0640));

  download(server_.url("/files/a"));

  EXPECT_EQ(read_file(dialog_.answer), "new contents");
  // Mode 0640 survives even though the new contents are written beside the file and renamed over
  // it.
  EXPECT_EQ(std::filesystem::status(dialog_.answer).permissions(), std::filesystem::perms(0640));
}

TEST_F(DownloadTest, FollowsRedirectsAndAcceptsChunkedBodies) {
  // The 302 carries a relative Location, which libcurl resolves and follows because FOLLOWLOCATION
  // is on.
  server_.route("/short", {.status = 302, .headers = {{"Location", "/files/real"}}});
  server_.route("/files/real", {.body = "payload in pieces", .chunked = true});
  dialog_.answer = folder_.path() / "x";

  download(server_.url("/short"));

  EXPECT_EQ(read_file(dialog_.answer), "payload in pieces");
}

TEST_F(DownloadTest, RejectsBadLinksBeforeTheDialog) {
  const std::pair<std::string, std::string> cases[] = {
      {"not a link", text::invalid_file_link},
      {"/files/a", text::invalid_file_link},
      {"http://", text::invalid_file_link},
      {"ftp://127.0.0.1/file", text::download_web_only},
      {"file:///etc/passwd", text::download_web_only},
      {"javascript:alert(1)", text::download_web_only},
  };
  for (const auto& [url, expected] : cases) {
    expect_command_error([&] { download(url); }, expected);
  }
  // The link checks run before run_blocking, so neither the dialog nor the pool was used.
  EXPECT_TRUE(dialog_.asked.empty());
  EXPECT_EQ(pool_.submitted, 0);
}

TEST_F(DownloadTest, MissingArgumentsAreRejectedWithoutADialog) {
  EXPECT_THROW(download_attachment_to_path(invocation("download_attachment_to_path", {{"url", server_.url("/a")}}), deps_),
               bridge::ArgumentError);
  EXPECT_THROW(download_attachment_to_path(
                   invocation("download_attachment_to_path", {{"url", server_.url("/a")}, {"fileName", 7}}), deps_),
               bridge::ArgumentError);
  EXPECT_TRUE(dialog_.asked.empty());
}

TEST_F(DownloadTest, CancellingTheDialogAnswersNullAndSendsNoRequest) {
  dialog_.mode = ScriptedSaveDialog::Mode::cancel;
  EXPECT_EQ(download(server_.url("/files/a")), nullptr);
  EXPECT_EQ(dialog_.asked.size(), 1u);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(DownloadTest, ADialogThatCannotOpenFailsWithItsText) {
  dialog_.mode = ScriptedSaveDialog::Mode::fail;
  expect_command_error([&] { download(server_.url("/files/a")); }, text::dialog_failed);

  // A pool that refuses work makes run_blocking throw, and the command reports that with the same
  // dialog text.
  testing::RefusingPool stopped;
  TransferDeps deps{stopped, dialog_, {}};
  expect_command_error(
      [&] {
        download_attachment_to_path(
            invocation("download_attachment_to_path", {{"url", server_.url("/a")}, {"fileName", "a"}}), deps);
      },
      text::dialog_failed);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(DownloadTest, FailuresLeaveTheChosenPathUntouched) {
  struct Case {
    const char* name;
    testing::Route route;
    const char* expected;
  };
  // The truncated case sends a 200 with fewer bytes than its declared length of 5000, so the
  // failure comes while the body arrives and maps to read_failed. The status cases fail on the
  // status alone.
  const Case cases[] = {
      {"forbidden", {.status = 403, .body = "denied"}, text::download_failed},
      {"missing", {.status = 404}, text::download_failed},
      {"server error", {.status = 500, .body = "oops"}, text::download_failed},
      {"truncated body", {.body = "only part", .declared_length = 5000}, text::read_failed},
  };
  dialog_.answer = folder_.path() / "keep.txt";
  write_file(dialog_.answer, "the user's own file");
  for (const auto& c : cases) {
    server_.route("/files/a", c.route);
    expect_command_error([&] { download(server_.url("/files/a")); }, c.expected);
    EXPECT_EQ(read_file(dialog_.answer), "the user's own file") << c.name;
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"keep.txt"}) << c.name;
  }
}

TEST_F(DownloadTest, AServerThatCannotBeReachedFailsTheDownload) {
  dialog_.answer = folder_.path() / "x";
  // Port 1 on loopback: nothing listens there.
  expect_command_error([&] { download("http://127.0.0.1:1/files/a"); }, text::download_failed);
  // The failure came before any write, so no file exists at the chosen path.
  EXPECT_FALSE(std::filesystem::exists(dialog_.answer));
}

TEST_F(DownloadTest, AnUnwritableTargetFailsWithTheWriteText) {
  server_.route("/files/a", {.body = "data"});
  // The parent folder does not exist, so replace_file_contents throws and the command reports
  // write_failed.
  dialog_.answer = folder_.path() / "no-such-folder" / "x.txt";
  expect_command_error([&] { download(server_.url("/files/a")); }, text::write_failed);
}

}  // namespace
}  // namespace quorvel::transfers
