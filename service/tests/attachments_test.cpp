// Attachments against the running service: upload sessions, the store's presigned form POST
// (forged and broken forms refused with nothing stored), attaching uploads to messages, access
// links, and an upload cut short by kill -9.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "support/accounts.hpp"
#include "support/servers.hpp"
#include "support/service_process.hpp"

namespace quorvel::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A real 3 x 2 PNG: the size must come from decoding its header.
const std::string kPicture(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x02\x08\x02\x00\x00"
    "\x00\x12\x16\xf1\x4d\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x41\x0c\x70\x16\x00\x41\xd2\x05"
    "\xfb\x87\xf0\xb9\x48\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    73);

// Also sent in every Content-Type header, so the parts built by multipart are split at the same
// marker.
constexpr const char* kBoundary = "----form-boundary-7MA4YWxk";

// The parts of a storage upload form. The defaults give a well-formed form with the file in the
// "file" field; each failure case changes one of them.
struct Form {
  std::vector<std::pair<std::string, std::string>> fields;
  std::string file_name = "file.bin";
  std::string file_field = "file";
  std::string file;
  // When false, the closing boundary line is left off, so the body ends as if the upload were cut
  // short.
  bool closed = true;
};

// Copies every field the upload session handed out, in the order they are listed, so the signed
// policy and its signature travel unchanged unless a test alters them.
Form form_of(const json& session, std::string file) {
  Form form;
  for (const auto& [name, value] : session["fields"].items()) form.fields.emplace_back(name, value.get<std::string>());
  form.file = std::move(file);
  return form;
}

// Writes each field as its own part, then the file part last with a generic content type, then the
// closing boundary if `closed`.
std::string multipart(const Form& form) {
  std::string body;
  for (const auto& [name, value] : form.fields) {
    body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  }
  body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + form.file_field + "\"; filename=\"" +
          form.file_name + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + form.file + "\r\n";
  if (form.closed) body += std::string("--") + kBoundary + "--\r\n";
  return body;
}

// Cuts off the scheme and host, so an absolute link can be sent through a test client bound to the
// service's own address. For example, a link ending in "/storage/upload" on any host gives
// "/storage/upload".
std::string path_of(const std::string& url) {
  auto scheme = url.find("://");
  return url.substr(url.find('/', scheme + 3));
}

// Gives an empty string for a field the form does not have.
std::string field(const Form& form, const std::string& name) {
  for (const auto& [key, value] : form.fields) {
    if (key == name) return value;
  }
  return {};
}

// Changes only fields the form already has; a name it lacks is not added.
void set_field(Form& form, const std::string& name, const std::string& value) {
  for (auto& [key, existing] : form.fields) {
    if (key == name) existing = value;
  }
}

// Every test starts with ada owning a server that bob has joined and a text channel "files" made
// by ada, so only members can reach the channel's attachments.
class Attachments : public ServerDomainTest {
 protected:
  Attachments() : ServerDomainTest(false) {
    ada_ = user("ada");
    bob_ = user("bob");
    server_ = server_with(ada_, {bob_});
    channel_ = ok(ada_, "POST", "/servers/" + server_ + "/channels", {{"name", "files"}, {"type", "text"}})["id"];
  }

  // Checks the 201 inside the helper, so a test gets the session's JSON (upload link, signed
  // fields and object key) or a recorded failure.
  json session_for(const TestUser& who, const std::string& name, std::size_t size, const std::string& type,
                   const std::string& channel = "") const {
    auto answer = call(who, "POST", "/channels/" + (channel.empty() ? channel_ : channel) + "/messages/attachments/upload-session",
                       {{"fileName", name}, {"contentType", type}, {"size", size}});
    EXPECT_EQ(answer.status, 201) << answer.body;
    return answer.json();
  }

  // Sends the form as raw multipart to the path of the upload link, with the boundary named in the
  // header.
  HttpResult post_form(const std::string& url, const Form& form) const {
    return http_->request("POST", path_of(url), multipart(form),
                          {{"Content-Type", std::string("multipart/form-data; boundary=") + kBoundary}});
  }

  // Asks for a session and posts the file to it; gives the object key.
  std::string upload(const TestUser& who, const std::string& name, const std::string& bytes, const std::string& type,
                     const std::string& channel = "") {
    // The declared size is the exact byte count of the file, so the store's size checks pass.
    auto session = session_for(who, name, bytes.size(), type, channel);
    auto stored = post_form(session["uploadUrl"], form_of(session, bytes));
    EXPECT_EQ(stored.status, 204) << stored.body;
    return session["objectKey"];
  }

  // The content defaults to empty, so a message may carry attachments alone.
  HttpResult send(const TestUser& who, const json& attachments, const std::string& content = "") const {
    return call(who, "POST", "/channels/" + channel_ + "/messages", {{"content", content}, {"attachments", attachments}});
  }

  // Looks straight at the data folder, so it tells whether the store kept a finished object,
  // whatever the API answers.
  bool stored(const std::string& key) const { return fs::exists(data_.path() / "storage" / "objects" / key); }

  TestUser ada_, bob_;
  std::string server_, channel_;
};

// Uploads a picture and a PDF, sends them together, and checks what is stored, what readers see
// and how access links are served and protected.
TEST_F(Attachments, PictureAndFileTravelWithAMessageAndAreReadThroughShortLivedLinks) {
  auto session = session_for(ada_, "chart.png", kPicture.size(), "image/png");
  EXPECT_TRUE(session["uploadUrl"].get<std::string>().ends_with("/storage/upload"));
  EXPECT_EQ(session["fields"]["key"], session["objectKey"]);
  auto key = session["objectKey"].get<std::string>();
  // The key is made by the service, so the file name must not show up anywhere in it.
  EXPECT_EQ(key.find("chart"), std::string::npos) << "keys never come from file names";
  ASSERT_EQ(post_form(session["uploadUrl"], form_of(session, kPicture)).status, 204);
  std::string report = "%PDF-1.4 not really a document\n";
  auto report_key = upload(ada_, "report.pdf", report, "application/pdf");

  // The second name holds a quote, a semicolon and a non-ASCII letter, so the download header
  // below has to escape it.
  auto sent = send(ada_, {{{"objectKey", key}, {"fileName", "chart.png"}}, {{"objectKey", report_key}, {"fileName", "Q3 \"final\"; ş.pdf"}}});
  ASSERT_EQ(sent.status, 201) << sent.body;
  auto message = sent.json();
  EXPECT_EQ(message["content"], "");
  ASSERT_EQ(message["attachments"].size(), 2u);
  auto picture = message["attachments"][0];
  EXPECT_EQ(picture["isImage"], true);
  // The size comes from the picture's header, not from anything the client sent.
  EXPECT_EQ(picture["width"], 3);
  EXPECT_EQ(picture["height"], 2);
  EXPECT_EQ(picture["sizeBytes"], kPicture.size());
  EXPECT_EQ(picture["contentType"], "image/png");
  auto document = message["attachments"][1];
  EXPECT_EQ(document["isImage"], false);
  // Files that are not pictures carry no width or height at all.
  EXPECT_FALSE(document.contains("width"));
  EXPECT_EQ(document["contentType"], "application/pdf");

  // The history shows the same records to another member.
  auto history = ok(bob_, "GET", "/channels/" + channel_ + "/messages");
  EXPECT_EQ(history["messages"].back()["attachments"], message["attachments"]);

  auto base = "/channels/" + channel_ + "/messages/" + message["id"].get<std::string>() + "/attachments/";
  // Bob did not upload the file, but as a channel member he may still get a link to it.
  auto link = ok(bob_, "GET", base + document["id"].get<std::string>() + "/access-url")["url"].get<std::string>();
  auto file = http_->request("GET", path_of(link));
  ASSERT_EQ(file.status, 200) << file.body;
  EXPECT_EQ(file.body, report);
  EXPECT_EQ(file.header("content-type"), "application/pdf");
  EXPECT_EQ(file.header("x-content-type-options"), "nosniff");
  // The plain filename swaps each unsafe byte for an underscore: the quotes and the semicolon each
  // become one, and the two-byte UTF-8 letter becomes two, giving "Q3 _final__ __.pdf". The
  // filename* form percent-encodes the same name instead: space as %20, quote as %22, semicolon as
  // %3B, and the letter as %C5%9F.
  EXPECT_EQ(file.header("content-disposition"),
            "attachment; filename=\"Q3 _final__ __.pdf\"; filename*=UTF-8''Q3%20%22final%22%3B%20%C5%9F.pdf");
  auto shown = http_->request("GET", path_of(ok(bob_, "GET", base + picture["id"].get<std::string>() + "/access-url")["url"]));
  EXPECT_EQ(shown.body, kPicture);
  // Pictures are served inline and other files as attachments.
  EXPECT_TRUE(shown.header("content-disposition").starts_with("inline;"));

  // Links are signed and short-lived.
  auto altered = link;
  // Changes one character of the signed query just after "name=", so the signature no longer
  // matches.
  altered.replace(altered.find("name=") + 5, 1, "X");
  expect_error(http_->request("GET", path_of(altered)), 403, "storage.signature_invalid");
  // The same link with its whole query removed carries no signature at all, and that gives the
  // same refusal.
  expect_error(http_->request("GET", path_of(link.substr(0, link.find('?')))), 403, "storage.signature_invalid");
  // Six minutes later the untouched link is refused as expired rather than as forged.
  advance(std::chrono::minutes(6));
  expect_error(http_->request("GET", path_of(link)), 403, "storage.link_expired");

  // Only people who may read the channel get links.
  auto eve = user("eve");
  // Someone outside the server is told the channel does not exist rather than being told access is
  // forbidden.
  expect_error(call(eve, "GET", base + document["id"].get<std::string>() + "/access-url"), 404, "channels.channel_not_found");
}

// Each case breaks one thing in an otherwise valid upload form and expects a specific refusal.
// Nothing may be left in the object store, and the key must not be usable in a message.
TEST_F(Attachments, ForgedAndBrokenFormsAreRefusedAndStoreNothing) {
  const std::string bytes = "twelve bytes";
  struct Case {
    const char* name;
    std::function<void(Form&)> change;
    int status;
    const char* code;
  };
  // The file is declared as exactly twelve bytes, so adding one byte is too large and removing one
  // is too small.
  const std::vector<Case> cases = {
      {"altered key", [](Form& f) { set_field(f, "key", field(f, "key") + "x"); }, 403, "storage.policy_violated"},
      {"altered policy",
       [](Form& f) {
         auto policy = field(f, "policy");
         // Swaps the character at index 10 between A and B, so the policy always differs in
         // exactly one place.
         policy[10] = policy[10] == 'A' ? 'B' : 'A';
         set_field(f, "policy", policy);
       },
       403, "storage.signature_invalid"},
      {"altered signature",
       [](Form& f) {
         auto signature = field(f, "x-quorvel-signature");
         // Flips the first character between 0 and 1 so it always differs from the original.
         signature[0] = signature[0] == '0' ? '1' : '0';
         set_field(f, "x-quorvel-signature", signature);
       },
       403, "storage.signature_invalid"},
      {"too large", [](Form& f) { f.file += "!"; }, 413, "storage.entity_too_large"},
      {"too small", [](Form& f) { f.file.pop_back(); }, 400, "storage.entity_too_small"},
      {"wrong content type", [](Form& f) { set_field(f, "Content-Type", "text/html"); }, 403, "storage.policy_violated"},
      {"missing policy",
       [](Form& f) { std::erase_if(f.fields, [](const auto& entry) { return entry.first == "policy"; }); },
       400, "storage.form_invalid"},
      {"extra field", [](Form& f) { f.fields.emplace_back("acl", "public-read"); }, 403, "storage.policy_violated"},
      {"file under another name", [](Form& f) { f.file_field = "upload"; }, 400, "storage.form_invalid"},
      {"cut short", [](Form& f) { f.closed = false; }, 400, "storage.form_invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session for each case, so one case's refusal cannot affect the next.
    auto session = session_for(ada_, "notes.txt", bytes.size(), "text/plain");
    auto form = form_of(session, bytes);
    c.change(form);
    expect_error(post_form(session["uploadUrl"], form), c.status, c.code);
    EXPECT_FALSE(stored(session["objectKey"]));
    expect_error(send(ada_, {{{"objectKey", session["objectKey"]}, {"fileName", "notes.txt"}}}), 400,
                 "messages.attachment_upload_invalid");
  }
  // Refused uploads also leave no partial files in the staging folder.
  EXPECT_TRUE(fs::is_empty(data_.path() / "storage" / "incoming"));

  // Not a form at all.
  auto session = session_for(ada_, "notes.txt", bytes.size(), "text/plain");
  // The body is the bare file with a non-form content type, so the store cannot find any form
  // fields.
  expect_error(http_->request("POST", path_of(session["uploadUrl"]), bytes, {{"Content-Type", "text/plain"}}), 400,
               "storage.form_invalid");

  // A form is good for one upload: posting it again changes nothing.
  ASSERT_EQ(post_form(session["uploadUrl"], form_of(session, bytes)).status, 204);
  // The second file has the same length, so it passes the size rule, and only the existing object
  // can stop it; the bytes kept below prove the first upload was not replaced.
  expect_error(post_form(session["uploadUrl"], form_of(session, "TWELVE BYTES")), 409, "storage.object_exists");
  std::ifstream kept(data_.path() / "storage" / "objects" / session["objectKey"].get<std::string>());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), bytes);

  // Last, as it outlives the test's sign-in too: a form posted after its deadline.
  auto late = session_for(ada_, "notes.txt", bytes.size(), "text/plain");
  // Sixteen minutes pass the form's deadline; advancing the clock this far is why this check comes
  // last in the test.
  advance(std::chrono::minutes(16));
  expect_error(post_form(late["uploadUrl"], form_of(late, bytes)), 403, "storage.policy_expired");
  EXPECT_FALSE(stored(late["objectKey"]));
}

// A message may use only uploads that its sender made for this same channel, that were actually
// posted, and that have not been used before.
TEST_F(Attachments, MessagesTakeOnlyTheSendersOwnUnusedUploadsOfThatChannel) {
  auto other_channel = ok(ada_, "POST", "/servers/" + server_ + "/channels", {{"name", "elsewhere"}, {"type", "text"}})["id"];
  auto mine = upload(ada_, "a.txt", "aaa", "text/plain");
  auto bobs = upload(bob_, "b.txt", "bbb", "text/plain");
  auto elsewhere = upload(ada_, "c.txt", "ccc", "text/plain", other_channel);
  // The session exists, but no form was posted for it, so no object is behind the key.
  auto never_posted = session_for(ada_, "d.txt", 3, "text/plain")["objectKey"];
  auto file = [](const json& key, const char* name = "x.txt") { return json{{"objectKey", key}, {"fileName", name}}; };
  struct Case {
    const char* name;
    json attachments;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"someone else's upload", json::array({file(bobs)}), "messages.attachment_upload_invalid"},
      {"an upload for another channel", json::array({file(elsewhere)}), "messages.attachment_upload_invalid"},
      {"a form never posted", json::array({file(never_posted)}), "messages.attachment_upload_invalid"},
      {"an unknown key", json::array({file("attachments/nothing")}), "messages.attachment_upload_invalid"},
      {"one good, one foreign", json::array({file(mine), file(bobs)}), "messages.attachment_upload_invalid"},
      {"the same file twice", json::array({file(mine), file(mine)}), "messages.attachment_duplicate"},
      {"a blank name", json::array({file(mine, "  ")}), "messages.attachment_file_name_invalid"},
      {"six files", json::array({file(mine), file("k2"), file("k3"), file("k4"), file("k5"), file("k6")}),
       "messages.attachment_limit_exceeded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_error(send(ada_, c.attachments), 400, c.code);
  }
  // The case mixing a valid and an invalid upload shows a refusal is all or nothing: no message
  // was created, and `mine` is still unused.
  EXPECT_TRUE(ok(ada_, "GET", "/channels/" + channel_ + "/messages")["messages"].empty());

  // The refused sends left `mine` unused; once sent it cannot serve again.
  auto first = send(ada_, json::array({file(mine)}));
  ASSERT_EQ(first.status, 201) << first.body;
  // The message text differs, but the key was used by the first send, so it is refused.
  expect_error(send(ada_, json::array({file(mine)}), "again"), 400, "messages.attachment_upload_invalid");
}

TEST_F(Attachments, UploadSessionsCheckTheFileAndTheSendersRights) {
  struct Case {
    const char* name;
    json body;
    const char* code;
  };
  // 26214401 is one byte over 25 MiB (25 × 1024 × 1024 = 26214400); exactly that limit is accepted
  // below.
  const std::vector<Case> cases = {
      {"empty file", {{"fileName", "a.txt"}, {"contentType", "text/plain"}, {"size", 0}}, "messages.request_invalid"},
      {"over 25 MiB", {{"fileName", "a.bin"}, {"contentType", "application/octet-stream"}, {"size", 26214401}},
       "messages.attachment_limit_exceeded"},
      {"blank name", {{"fileName", " "}, {"contentType", "text/plain"}, {"size", 3}}, "messages.attachment_file_name_invalid"},
      {"control character in the name", {{"fileName", "a\nb.txt"}, {"contentType", "text/plain"}, {"size", 3}},
       "messages.attachment_file_name_invalid"},
      {"not a media type", {{"fileName", "a.txt"}, {"contentType", "text/plain\r\nX: y"}, {"size", 3}},
       "messages.request_invalid"},
  };
  auto path = "/channels/" + channel_ + "/messages/attachments/upload-session";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_error(call(ada_, "POST", path, c.body), 400, c.code);
  }
  EXPECT_EQ(call(ada_, "POST", path, {{"fileName", "big.bin"}, {"contentType", "application/octet-stream"}, {"size", 26214400}})
                .status,
            201);
  // A non-member gets the same not-found answer as for a missing channel.
  expect_error(call(user("eve"), "POST", path, {{"fileName", "a.txt"}, {"size", 3}}), 404, "channels.channel_not_found");
  // A member override that denies SendMessages only to bob on this channel; he can still see the
  // channel, so the next call answers forbidden rather than not found.
  ok(ada_, "PUT", "/servers/" + server_ + "/channels/" + channel_ + "/permissions",
     {{"overrides", {{{"targetType", "Member"}, {"targetUserId", bob_.id}, {"denyPermissions", {"SendMessages"}}}}}});
  expect_error(call(bob_, "POST", path, {{"fileName", "a.txt"}, {"size", 3}}), 403, "messages.operation_forbidden");
}

// The process is killed while a large upload is halfway in: after a restart no object exists
// under the key, the half-written file is gone, and the key cannot be attached.
TEST(AttachmentDurability, AnUploadCutByKillLeavesNoObject) {
  // One data folder shared by both service processes, so the second starts on whatever the killed
  // first one left behind.
  TempDir data;
  json session;
  std::string token, channel;
  {
    ServiceProcess first({}, data.path());
    auto http = first.client();
    auto auth = register_user(http, "ada");
    token = auth["accessToken"];
    auto server = http.post("/api/servers", {{"name", "Deck"}}, token).json();
    channel = http.post("/api/servers/" + server["id"].get<std::string>() + "/channels", {{"name", "files"}, {"type", "text"}}, token)
                  .json()["id"];
    // Eight MiB is large enough that the store writes part of the file to disk before the rest
    // arrives.
    const std::size_t size = 8 * 1024 * 1024;
    session = http.post("/api/channels/" + channel + "/messages/attachments/upload-session",
                        {{"fileName", "big.bin"}, {"contentType", "application/octet-stream"}, {"size", size}}, token)
                  .json();
    ASSERT_TRUE(session.contains("fields")) << session;
    Form form = form_of(session, std::string(size, 'x'));
    auto body = multipart(form);
    // The header declares the full body length, so the service keeps waiting for bytes that never
    // come.
    auto head = "POST /storage/upload HTTP/1.1\r\nHost: " + http.host() + "\r\nContent-Type: multipart/form-data; boundary=" +
                kBoundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";

    // A raw socket lets the test send exactly half of the request and keep the connection open.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(http.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    auto half = head + body.substr(0, body.size() / 2);
    // MSG_NOSIGNAL turns a closed peer into an error result instead of a SIGPIPE that would end
    // the test process.
    ASSERT_EQ(::send(fd, half.data(), half.size(), MSG_NOSIGNAL), static_cast<ssize_t>(half.size()));
    // Waits until the store has written part of the file, then kills the process mid-upload.
    auto incoming = data.path() / "storage" / "incoming";
    // True once any staged file in the incoming folder has bytes in it, which shows the upload is
    // in progress on disk.
    auto written = [&] {
      for (const auto& entry : fs::directory_iterator(incoming)) {
        if (entry.file_size() > 0) return true;
      }
      return false;
    };
    // Polls every 5 ms up to 2000 times, about ten seconds at most.
    for (int i = 0; i < 2000 && !written(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(written()) << first.log();
    // The process gets no chance to clean up, so any cleanup seen after the restart must be done
    // at startup.
    first.kill_hard();
    ::close(fd);
  }
  // The restart uses the same data folder; the token from the first run is still sent below and
  // must be accepted for the attachment check to be reached.
  ServiceProcess second({}, data.path());
  auto http = second.client();
  EXPECT_FALSE(fs::exists(data.path() / "storage" / "objects" / session["objectKey"].get<std::string>()));
  // The half-written staged file from the killed run is gone after the restart.
  EXPECT_TRUE(fs::is_empty(data.path() / "storage" / "incoming"));
  auto sent = http.post("/api/channels/" + channel + "/messages",
                        {{"content", "x"}, {"attachments", {{{"objectKey", session["objectKey"]}, {"fileName", "big.bin"}}}}}, token);
  // The key was never completed, so it cannot be attached to a message.
  EXPECT_EQ(sent.status, 400);
  EXPECT_EQ(sent.json()["code"], "messages.attachment_upload_invalid");
}

}  // namespace
}  // namespace quorvel::testing
