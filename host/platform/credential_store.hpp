#pragma once
#include <optional>
#include <string>

namespace quorvel::platform {

// The user's keychain: text values by key under the application's service name. Failures
// throw std::runtime_error with the store's own reason (never the value).
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual std::optional<std::string> get(const std::string& key) = 0;
  virtual void set(const std::string& key, const std::string& value) = 0;  // replaces
  virtual void remove(const std::string& key) = 0;                          // absent is fine
};

}  // namespace quorvel::platform
