/*
 * Keeps uploaded objects as plain files and serves them back through signed links. LocalStore puts
 * its folders, signer, clock and origin into a shared State that every upload sink also holds, so
 * an upload in flight keeps that state alive. An upload runs from open_upload into a
 * StoreUploadSink that MultipartReader drives with part events: fields are collected, the signed
 * policy is checked when the file part begins, the bytes go to a private temporary file, and
 * conclude flushes it and renames it to its key. serve checks a link's signature before reading
 * the file and answers with headers that keep the content from acting as a page.
 */
#include "domain/storage/local_store.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "domain/common/crypto.hpp"
#include "domain/storage/multipart.hpp"
#include "http/api_error.hpp"
#include "http/request_log.hpp"
#include "http/router.hpp"

namespace quorvel::domain::storage {

// Shared by the store and every upload sink; objects holds finished files, incoming holds uploads
// still arriving.
struct LocalStore::State {
  State(std::filesystem::path root, std::string secret, Clock time)
      : objects(root / "objects"), incoming(root / "incoming"), signer(std::move(secret)), clock(std::move(time)) {}

  std::filesystem::path objects;
  std::filesystem::path incoming;
  Signer signer;
  Clock clock;
  std::mutex origin_mutex;
  std::string origin;
  std::function<bool(const std::string&)> origin_allowed;

  // Returns a copy taken under the lock, since set_origin may replace the string while forms and
  // links are being built.
  std::string current_origin() {
    std::lock_guard lock(origin_mutex);
    return origin;
  }

  // Callers here pass a key checked by valid_object_key, or the key taken from a policy that
  // check_post accepted.
  std::filesystem::path path_of(std::string_view key) const { return objects / std::string(key); }

  // Cross-origin pages may read the answer when their origin is allowed.
  void allow_origin(const http::Request& request, http::Response& response) {
    const auto& caller = request.header("origin");
    // Nothing is added when the caller sent no Origin, no check was set, or the check refuses;
    // Vary keeps caches from reusing one origin's answer for another.
    if (caller.empty() || !origin_allowed || !origin_allowed(caller)) return;
    response.set_header("Access-Control-Allow-Origin", caller);
    response.set_header("Vary", "Origin");
  }
};

namespace {

using nlohmann::json;

http::Response store_error(int status, const std::string& code, const std::string& message) {
  return http::error_response(http::ApiError(status, code, message));
}

http::Response store_unavailable() {
  return store_error(503, "storage.unavailable", "The file storage could not store the file.");
}

// write may take fewer bytes than asked, so the loop repeats with the rest; an interrupted call is
// retried, any other error returns false with errno left for log_failure.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    auto written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Flushing the folder makes a rename into it durable; a folder that cannot be opened is passed
// over.
void sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// An ASCII stand-in for the quoted file name of Content-Disposition; the exact name goes in
// the `filename*` form, percent-encoded as UTF-8.
std::string disposition_header(const std::string& file_name, bool inline_view) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string plain, encoded;
  // For a name `a"b.png` the plain form is `a_b.png` and the encoded form `a%22b.png`; a non-ASCII
  // byte such as 0xC3 becomes `_` and `%C3`.
  for (unsigned char c : file_name) {
    bool safe_plain = c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '%' && c != ';';
    plain.push_back(safe_plain ? static_cast<char>(c) : '_');
    bool attr_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    if (attr_char) {
      encoded.push_back(static_cast<char>(c));
    } else {
      encoded.push_back('%');
      encoded.push_back(kHex[c >> 4]);
      encoded.push_back(kHex[c & 15]);
    }
  }
  // An empty name still gives a quoted name, with an empty encoded one.
  if (plain.empty()) plain = "file";
  return std::string(inline_view ? "inline" : "attachment") + "; filename=\"" + plain + "\"; filename*=UTF-8''" + encoded;
}

// Checks and stores one posted form as it streams in: fields first (kept, they are small), then
// the policy is checked before a single byte of the file is written, then the file goes to a
// private file in `incoming` and is renamed to its key when the form ends well.
class StoreUploadSink : public http::BodySink, public FormEvents {
 public:
  // The reader is built with this sink as its event listener, so feeding it calls straight back
  // into begin_part, part_data and end_part.
  StoreUploadSink(std::shared_ptr<LocalStore::State> state, std::string boundary)
      : state_(std::move(state)), reader_(std::move(boundary), *this) {}

  // Removes an unfinished temporary file when the sink goes away before a successful conclude, for
  // example when the connection drops.
  ~StoreUploadSink() override { discard(); }

  bool write(std::string_view bytes) override {
    if (reader_.feed(bytes)) return true;
    // When an event refused, refusal_ is already set and kept; only a malformed body gets the
    // reader's own problem as a 400.
    if (!refusal_) refuse(400, "storage.form_invalid", reader_.problem().empty() ? "The form is malformed." : reader_.problem());
    return false;
  }

  http::Response finish(const http::Request& head, bool) override {
    auto answer = conclude();
    // Every answer, refusals included, gets the CORS headers so a browser page can read why its
    // upload failed.
    state_->allow_origin(head, answer);
    return answer;
  }

  bool begin_part(const FormPart& part) override {
    // The file must be the last part: any part after it is refused.
    if (file_done_) return refuse(400, "storage.form_invalid", "Nothing may follow the file in the form.");
    if (!part.file_name) {
      // At most 16 plain fields; each starts empty and part_data fills it.
      if (fields_.size() >= 16) return refuse(400, "storage.form_invalid", "The form has too many fields.");
      fields_.emplace_back(part.name, std::string());
      in_field_ = true;
      return true;
    }
    if (part.name != "file") return refuse(400, "storage.form_invalid", "The file must be sent under the name 'file'.");
    // The policy is checked against only the fields received so far, which is why they must come
    // before the file.
    auto [policy, refusal] = state_->signer.check_post(fields_, state_->clock());
    if (refusal) return refuse(refusal->status, refusal->code, refusal->message);
    policy_ = *policy;
    std::error_code ec;
    // Turns away a reused form before any file bytes are taken; the no-replace rename in conclude
    // still decides. A failed check counts as absent.
    if (std::filesystem::exists(state_->path_of(policy_.key), ec)) {
      return refuse(409, "storage.object_exists", "This form has already been used.");
    }
    // A random name in incoming; O_EXCL refuses an existing file and 0600 keeps it private.
    temp_ = state_->incoming / ("upload-" + random_token(16));
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      temp_.clear();
      log_failure("cannot create an incoming file");
      return refuse_unavailable();
    }
    in_file_ = true;
    return true;
  }

  bool part_data(std::string_view bytes) override {
    if (in_field_) {
      auto& value = fields_.back().second;
      // Checked before appending, so a field value never passes 8 KiB.
      if (value.size() + bytes.size() > 8 * 1024) return refuse(400, "storage.form_invalid", "A form field is too long.");
      value.append(bytes);
      return true;
    }
    if (!in_file_) return true;
    size_ += bytes.size();
    // Counted before writing, so the piece that crosses the limit is never written: with max_size
    // 1000 and 600 stored, a 500-byte piece makes 1100, answers 413 and deletes the temp file.
    if (size_ > policy_.max_size) return refuse(413, "storage.entity_too_large", "The file is larger than the form allows.");
    if (!write_all(fd_, bytes)) {
      log_failure("cannot write an incoming file");
      return refuse_unavailable();
    }
    return true;
  }

  bool end_part() override {
    // Only the end of the file part marks the form's file as received; ending a field leaves
    // file_done_ untouched.
    if (in_file_) file_done_ = true;
    in_field_ = false;
    in_file_ = false;
    return true;
  }

 private:
  // The first refusal is the one answered; later ones are dropped, the temp file is removed each
  // time, and false stops the reader.
  bool refuse(int status, const std::string& code, const std::string& message) {
    if (!refusal_) refusal_ = store_error(status, code, message);
    discard();
    return false;
  }

  bool refuse_unavailable() {
    if (!refusal_) refusal_ = store_unavailable();
    discard();
    return false;
  }

  void log_failure(const std::string& what) { http::log_error("storage: " + what + ": " + std::strerror(errno)); }

  void discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
  }

  http::Response conclude() {
    if (refusal_) return *refusal_;
    if (!reader_.complete()) return store_error(400, "storage.form_invalid", "The form ended before its closing boundary.");
    if (!file_done_) return store_error(400, "storage.form_invalid", "The form has no file.");
    // The minimum can only be checked once the whole file has arrived.
    if (size_ < policy_.min_size) {
      discard();
      return store_error(400, "storage.entity_too_small", "The file is smaller than the form allows.");
    }
    // Flushed before the rename, so a named object already has all its bytes on disk; the
    // descriptor is closed either way.
    bool synced = ::fsync(fd_) == 0;
    ::close(fd_);
    fd_ = -1;
    if (!synced) {
      log_failure("cannot flush an incoming file");
      discard();
      return store_unavailable();
    }
    auto target = state_->path_of(policy_.key);
    std::error_code ec;
    // Errors here are not checked; a folder that could not be made shows up as a rename failure.
    std::filesystem::create_directories(target.parent_path(), ec);
    // Never replaces an object: a form is good for one upload.
    if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
      // EEXIST means another upload took the key first, answered as 409; any other error is logged
      // and answered as 503.
      bool taken = errno == EEXIST;
      if (!taken) log_failure("cannot move an upload into place");
      discard();
      return taken ? store_error(409, "storage.object_exists", "This form has already been used.") : store_unavailable();
    }
    // The name now belongs to the object, so clearing temp_ keeps the destructor's discard from
    // unlinking it.
    temp_.clear();
    sync_folder(target.parent_path());
    http::Response stored;
    stored.status = 204;
    return stored;
  }

  std::shared_ptr<LocalStore::State> state_;
  MultipartReader reader_;
  std::vector<std::pair<std::string, std::string>> fields_;
  PostPolicy policy_;
  std::optional<http::Response> refusal_;
  std::filesystem::path temp_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  bool in_field_ = false;
  bool in_file_ = false;
  bool file_done_ = false;
};

}  // namespace

// Throws when either folder cannot be created.
LocalStore::LocalStore(std::filesystem::path root, std::string secret, Clock clock)
    : state_(std::make_shared<State>(root, std::move(secret), std::move(clock))) {
  std::error_code ec;
  std::filesystem::create_directories(state_->objects, ec);
  if (ec) throw std::runtime_error("cannot create the storage folder " + state_->objects.string() + ": " + ec.message());
  // Uploads cut short by a crash: never objects, only leftovers.
  std::filesystem::remove_all(state_->incoming, ec);
  std::filesystem::create_directories(state_->incoming, ec);
  if (ec) throw std::runtime_error("cannot create the storage folder " + state_->incoming.string() + ": " + ec.message());
  ::chmod(root.c_str(), 0700);
}

void LocalStore::set_origin(std::string origin) {
  std::lock_guard lock(state_->origin_mutex);
  state_->origin = std::move(origin);
}

void LocalStore::set_origin_check(std::function<bool(const std::string&)> allowed) {
  state_->origin_allowed = std::move(allowed);
}

// The form posts to the store's own upload path on the current origin, with the policy's signed
// fields.
UploadForm LocalStore::presign_post(const PostPolicy& policy) const {
  return {state_->current_origin() + kUploadPath, state_->signer.sign_post(policy)};
}

// A link is the object's URL with the signed grant as its query.
std::string LocalStore::presign_get(const GetGrant& grant) const {
  return object_url(grant.key) + "?" + state_->signer.sign_get(grant);
}

std::string LocalStore::object_url(std::string_view key) const {
  return state_->current_origin() + kMount + "/objects/" + std::string(key);
}

// An invalid key, a missing path or something other than a regular file gives nothing; any other
// stat failure throws StorageUnavailable.
std::optional<std::uint64_t> LocalStore::size_of(std::string_view key) const {
  if (!valid_object_key(key)) return std::nullopt;
  struct stat info {};
  if (::stat(state_->path_of(key).c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw StorageUnavailable(std::string("cannot read an object: ") + std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

// Gives at most max_bytes; a shorter file gives its whole content, trimmed to what was read. An
// invalid key gives an empty string.
std::string LocalStore::read_prefix(std::string_view key, std::size_t max_bytes) const {
  if (!valid_object_key(key)) return {};
  std::ifstream in(state_->path_of(key), std::ios::binary);
  if (!in) throw StorageUnavailable("cannot open an object");
  std::string bytes(max_bytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(max_bytes));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// Errors are ignored; a missing object or an invalid key is a no-op.
void LocalStore::remove(std::string_view key) {
  if (!valid_object_key(key)) return;
  std::error_code ec;
  std::filesystem::remove(state_->path_of(key), ec);
}

http::StreamDecision LocalStore::open_upload(const http::Request& head) {
  auto boundary = MultipartReader::boundary_of(head.header("content-type"));
  if (!boundary) {
    auto answer = store_error(400, "storage.form_invalid", "The upload must be a multipart/form-data form.");
    state_->allow_origin(head, answer);
    return answer;
  }
  // The sink shares the store's State, so it keeps the folders and signer alive until the upload
  // ends.
  return std::make_shared<StoreUploadSink>(state_, *boundary);
}

http::Response LocalStore::serve(const http::Request& request, std::string_view path) const {
  constexpr std::string_view kObjects = "/objects/";
  if (request.method != "GET" && request.method != "HEAD") {
    return store_error(405, "storage.method_not_allowed", "Objects are read with GET.");
  }
  // A bad path, an invalid key and a missing file all give the same 404.
  if (!path.starts_with(kObjects)) return store_error(404, "storage.object_not_found", "No such object.");
  auto key = path.substr(kObjects.size());
  if (!valid_object_key(key)) return store_error(404, "storage.object_not_found", "No such object.");
  bool expired = false;
  // expired lets an outdated link be told apart from one whose signature does not match.
  auto grant = state_->signer.check_get(key, request.query, state_->clock(), &expired);
  if (!grant) {
    return expired ? store_error(403, "storage.link_expired", "This link has expired.")
                   : store_error(403, "storage.signature_invalid", "This link is not valid.");
  }
  std::ifstream in(state_->path_of(key), std::ios::binary);
  if (!in) return store_error(404, "storage.object_not_found", "No such object.");
  std::ostringstream content;
  // The whole file is read into the response body.
  content << in.rdbuf();
  http::Response response;
  response.body = content.str();
  response.head_only = request.method == "HEAD";
  // The type comes from the signed grant, not from the stored bytes.
  response.set_header("Content-Type", grant->content_type.empty() ? "application/octet-stream" : grant->content_type);
  response.set_header("Content-Disposition", disposition_header(grant->file_name, grant->inline_view));
  // Whatever a file holds, it is never run as a page of this origin.
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_header("Content-Security-Policy", "default-src 'none'; sandbox");
  // Only private caches may keep the answer, and for 60 seconds.
  response.set_header("Cache-Control", "private, max-age=60");
  response.set_header("Referrer-Policy", "no-referrer");
  return response;
}

}  // namespace quorvel::domain::storage
