#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "domain/storage/signing.hpp"

namespace quorvel::domain::storage {

// The store could not be read or written (a full disk, a missing folder, an unreachable
// remote store): the request that needed it answers that storage is unavailable.
class StorageUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where uploaded files live. Clients never write through the service: the service hands out
// presigned forms (one object, an exact key and type, a size range, a deadline) and signed
// links, and the store checks them. Every file upload (attachments, and later avatars, server
// images and emojis) goes through the same two calls.
class ObjectStore {
 public:
  virtual ~ObjectStore() = default;

  virtual UploadForm presign_post(const PostPolicy& policy) const = 0;
  // A short-lived link that reads the object as the grant says.
  virtual std::string presign_get(const GetGrant& grant) const = 0;
  // The object's lasting address, without a signature (reading it needs a signed link).
  virtual std::string object_url(std::string_view key) const = 0;

  // The stored object's size, or nothing when no object has that key.
  virtual std::optional<std::uint64_t> size_of(std::string_view key) const = 0;
  // Up to `max_bytes` from the start of the object (enough to read a picture's header).
  virtual std::string read_prefix(std::string_view key, std::size_t max_bytes) const = 0;
  virtual void remove(std::string_view key) = 0;
};

}  // namespace quorvel::domain::storage
