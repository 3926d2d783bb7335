#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "domain/common/clock.hpp"
#include "domain/storage/object_store.hpp"
#include "http/message.hpp"
#include "http/server.hpp"

namespace quorvel::domain::storage {

// The built-in store: objects are files below `<root>/objects`, posted to the service's own
// port. A posted file is written to `<root>/incoming` as it arrives and renamed into place only
// once the whole form checked out, so an object is either absent or complete, also after a
// crash (leftovers in `incoming` are removed at start).
class LocalStore : public ObjectStore {
 public:
  static constexpr const char* kUploadPath = "/storage/upload";
  static constexpr const char* kMount = "/storage";
  // A form's whole body may exceed its file by this much (the fields and part headers).
  static constexpr std::size_t kFormOverhead = 64 * 1024;

  LocalStore(std::filesystem::path root, std::string secret, Clock clock);

  // The origin forms and links point at ("http://127.0.0.1:PORT"); set once the port is known.
  void set_origin(std::string origin);
  // Origins whose pages may read the store's answers (cross-origin uploads from a browser).
  void set_origin_check(std::function<bool(const std::string&)> allowed);

  UploadForm presign_post(const PostPolicy& policy) const override;
  std::string presign_get(const GetGrant& grant) const override;
  std::string object_url(std::string_view key) const override;
  std::optional<std::uint64_t> size_of(std::string_view key) const override;
  std::string read_prefix(std::string_view key, std::size_t max_bytes) const override;
  void remove(std::string_view key) override;

  // The POST endpoint: the sink that checks and stores one posted form.
  http::StreamDecision open_upload(const http::Request& head);
  // GET of a signed link below the mount (`path` is what follows it).
  http::Response serve(const http::Request& request, std::string_view path) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace quorvel::domain::storage
