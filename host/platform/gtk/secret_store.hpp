#pragma once
#include <string>

#include "platform/credential_store.hpp"

namespace quorvel::platform::gtk {

// The Secret Service (GNOME Keyring, KWallet, ...) through libsecret. Items carry the
// application's bundle identifier as service name and the key as account.
class SecretStore final : public CredentialStore {
 public:
  explicit SecretStore(std::string service_name);
  std::optional<std::string> get(const std::string& key) override;
  void set(const std::string& key, const std::string& value) override;
  void remove(const std::string& key) override;

 private:
  std::string service_;
};

}  // namespace quorvel::platform::gtk
