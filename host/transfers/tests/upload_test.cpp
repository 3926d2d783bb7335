/*
 * Exercises `upload_presigned_post` against a loopback server. The tests cover the multipart
 * layout, how the file part's type is chosen, validation that stops the call before any request,
 * names that try to inject headers, empty and binary file arguments, status texts, and bad or
 * unreachable links. Each test posts to "/bucket", which `SetUp` answers with 204 unless the test
 * routes it again, and then checks what the server recorded.
 */
#include "transfer_fixture.hpp"

namespace quorvel::transfers {
namespace {

class UploadTest : public TransferTest {
 protected:
  // 204 is a success status, so uploads return JSON null unless a test changes the route.
  void SetUp() override { server_.route("/bucket", {.status = 204}); }

  bridge::Json upload(const std::string& url, bridge::Json fields, const std::string& file_name,
                      const std::vector<std::uint8_t>& bytes) {
    // `fileBytes` travels as a JSON array of numbers.
    return upload_presigned_post(invocation("upload_presigned_post", {{"url", url},
                                                                      {"fields", std::move(fields)},
                                                                      {"fileName", file_name},
                                                                      {"fileBytes", bytes}}),
                                 deps_);
  }
  // A wrong request count records a failure but still returns the first request or an empty one,
  // so later checks report instead of indexing an empty vector.
  testing::RecordedRequest only_request() {
    const auto requests = server_.requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? testing::RecordedRequest{} : requests[0];
  }
};

TEST_F(UploadTest, PostsEveryFieldThenTheFileLast) {
  const auto bytes = all_byte_values();
  const bridge::Json fields = {{"key", "uploads/u1/a b.png"},
                               {"policy", "eyJleHAiOjF9"},
                               {"Content-Type", "image/png"}};

  // Success returns JSON null. The non-ASCII file name checks that UTF-8 bytes reach the filename
  // unchanged.
  EXPECT_EQ(upload(server_.url("/bucket"), fields, "çiçek.png", bytes), nullptr);

  const auto request = only_request();
  EXPECT_EQ(request.method, "POST");
  ASSERT_TRUE(request.header("Content-Type"));
  EXPECT_EQ(request.header("Content-Type")->rfind("multipart/form-data; boundary=", 0), 0u);
  ASSERT_EQ(request.parts.size(), 4u);
  std::map<std::string, std::string> text_parts;
  // The three field parts are collected into a map, so their order is not checked, only that none
  // carries a filename and that the file comes last.
  for (std::size_t i = 0; i < 3; ++i) {
    text_parts[request.parts[i].name] = request.parts[i].data;
    EXPECT_FALSE(request.parts[i].filename) << request.parts[i].name;
  }
  EXPECT_EQ(text_parts, (std::map<std::string, std::string>{
                            {"key", "uploads/u1/a b.png"}, {"policy", "eyJleHAiOjF9"}, {"Content-Type", "image/png"}}));
  const auto& file = request.parts[3];
  EXPECT_EQ(file.name, "file");
  EXPECT_EQ(file.filename, "çiçek.png");
  // The form's own Content-Type field gives the file part its type.
  EXPECT_EQ(file.content_type, "image/png");
  EXPECT_EQ(file.data, std::string(bytes.begin(), bytes.end()));
}

TEST_F(UploadTest, TheFilePartTakesItsTypeFromTheFormFields) {
  struct Case {
    bridge::Json fields;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {{{"Content-Type", "image/png"}}, "image/png"},
      {{{"content-type", "image/png"}}, "image/png"},
      {{{"Content-Type", "image/webp"}, {"content-type", "image/gif"}}, "image/webp"},
      {{{"CONTENT-TYPE", "image/gif"}}, std::nullopt},  // only the two exact spellings count
      {{{"Content-Type", "text/plain; charset=utf-8"}}, "text/plain; charset=utf-8"},
      {bridge::Json::object(), std::nullopt},  // and no guess from the .png name
  };
  for (const auto& c : cases) {
    // A fresh server per case means each server holds exactly one recorded request.
    testing::LoopbackServer server;
    server.route("/bucket", {.status = 201});
    upload_presigned_post(invocation("upload_presigned_post", {{"url", server.url("/bucket")},
                                                               {"fields", c.fields},
                                                               {"fileName", "resim.png"},
                                                               {"fileBytes", {1, 2, 3}}}),
                          deps_);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_FALSE(requests[0].parts.empty());
    const auto& file = requests[0].parts.back();
    EXPECT_EQ(file.name, "file");
    bool has_type_header = false;
    // Looks for the header by its exact name, which tells a part with no type header apart from
    // one that has a type.
    for (const auto& [name, value] : file.headers) has_type_header |= (name == "Content-Type");
    EXPECT_EQ(has_type_header, c.expected.has_value()) << c.fields.dump();
    if (c.expected) {
      EXPECT_EQ(file.content_type, c.expected) << c.fields.dump();
    }
  }
}

TEST_F(UploadTest, AnInvalidMediaTypeFailsBeforeAnyRequest) {
  // Each value must be rejected, including an empty type, a parameter without a value and a CRLF
  // injection, and the request must never be sent.
  for (const char* type : {"", "png", "image/", "/png", "image png", "image/png; q", "image/png\r\nX-Evil: 1"}) {
    expect_command_error([&] { upload(server_.url("/bucket"), {{"content-type", type}}, "a.png", {1}); },
                         text::bad_content_type);
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(UploadTest, NamesCannotAddHeadersOrParts) {
  // Contains a quote, CRLF pairs and a boundary-like line. It is used as a field name, as a field
  // value and inside the file name; the test expects exactly three parts, no injected header
  // anywhere, and the value kept byte for byte.
  const std::string evil = "x\"\r\nX-Injected: yes\r\n\r\n--boundary";
  upload(server_.url("/bucket"), {{evil, "value"}, {"plain", evil}}, "f\"\r\nX-Injected: yes.png", {9, 8, 7});

  const auto request = only_request();
  ASSERT_EQ(request.parts.size(), 3u);
  for (const auto& part : request.parts) {
    for (const auto& [name, value] : part.headers) EXPECT_NE(name, "X-Injected");
  }
  EXPECT_FALSE(request.header("X-Injected"));
  EXPECT_EQ(request.parts[2].name, "file");
  EXPECT_EQ(request.parts[2].data, "\x09\x08\x07");
  bool plain_value_intact = false;
  for (const auto& part : request.parts) plain_value_intact |= (part.name == "plain" && part.data == evil);
  EXPECT_TRUE(plain_value_intact);
}

TEST_F(UploadTest, EmptyFileAndBinaryArgumentBothSendTheFilePart) {
  // Empty bytes must still produce a file part, with empty data.
  upload(server_.url("/bucket"), bridge::Json::object(), "bos.txt", {});
  auto call = invocation("upload_presigned_post",
                         {{"url", server_.url("/bucket")}, {"fields", bridge::Json::object()}, {"fileName", "ikili.bin"}});
  // Here the bytes are supplied through `call.binary` instead of the JSON arguments, and the test
  // expects them to be sent just the same.
  call.binary["fileBytes"] = {0, 255, 13, 10};
  upload_presigned_post(call, deps_);

  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  ASSERT_EQ(requests[0].parts.size(), 1u);
  EXPECT_EQ(requests[0].parts[0].filename, "bos.txt");
  EXPECT_EQ(requests[0].parts[0].data, "");
  ASSERT_EQ(requests[1].parts.size(), 1u);
  EXPECT_EQ(requests[1].parts[0].data, std::string("\x00\xff\r\n", 4));
}

TEST_F(UploadTest, StatusesMapToTheirTexts) {
  // 413 and 404 have fixed texts; other failing statuses expect the generic text with the number
  // in it.
  const std::pair<int, const char*> failures[] = {
      {413, text::too_large}, {404, text::storage_not_ready}, {403, "Dosya yüklenemedi (403)."},
      {500, "Dosya yüklenemedi (500)."}, {400, "Dosya yüklenemedi (400)."}};
  for (const auto& [status, expected] : failures) {
    // Routing the same path again before each call changes the status the server answers with.
    server_.route("/bucket", {.status = status, .body = "<Error/>"});
    expect_command_error([&] { upload(server_.url("/bucket"), bridge::Json::object(), "a", {1}); }, expected);
  }
  for (const int status : {200, 201, 204}) {
    server_.route("/bucket", {.status = status});
    EXPECT_EQ(upload(server_.url("/bucket"), bridge::Json::object(), "a", {1}), nullptr) << status;
  }
}

TEST_F(UploadTest, BadLinksAndUnreachableStorage) {
  // "bucket" is not absolute, and a space or a non-numeric port makes a link invalid. The ftp and
  // data schemes are not web links. Port 1 on loopback is expected to refuse the connection, which
  // is reported as unreachable storage.
  const std::pair<std::string, std::string> cases[] = {
      {"bucket", text::invalid_upload_link},
      {"http://exa mple.com:x/", text::invalid_upload_link},
      {"ftp://127.0.0.1/bucket", text::upload_web_only},
      {"data:text/plain,hi", text::upload_web_only},
      {"http://127.0.0.1:1/bucket", text::storage_unreachable},
  };
  for (const auto& [url, expected] : cases) {
    expect_command_error([&] { upload(url, bridge::Json::object(), "a", {1}); }, expected);
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(UploadTest, WrongArgumentTypesAreRejectedBeforeAnything) {
  // A non-string field value, a byte value of 256 and a missing `fileBytes` must each raise
  // ArgumentError before any request is made.
  const bridge::Json bad_args[] = {
      {{"url", server_.url("/bucket")}, {"fields", {{"a", 1}}}, {"fileName", "a"}, {"fileBytes", {1}}},
      {{"url", server_.url("/bucket")}, {"fields", bridge::Json::object()}, {"fileName", "a"}, {"fileBytes", {256}}},
      {{"url", server_.url("/bucket")}, {"fields", bridge::Json::object()}, {"fileName", "a"}},
  };
  for (const auto& args : bad_args) {
    EXPECT_THROW(upload_presigned_post(invocation("upload_presigned_post", args), deps_), bridge::ArgumentError);
  }
  EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace quorvel::transfers
