/*
 * Keeps credentials in the Secret Service through libsecret's synchronous password calls, each
 * item found by a service attribute fixed at construction and an account attribute equal to the
 * key. Every call shares the one static schema and turns a reported error into a runtime_error
 * through fail.
 */
#include "platform/gtk/secret_store.hpp"

#include <libsecret/secret.h>

#include <stdexcept>

namespace quorvel::platform::gtk {
namespace {

const SecretSchema* schema() {
  // Built once and kept for the process, since each call receives its address; the attribute list
  // ends with a null name.
  static const SecretSchema value = {
      "com.pelk.quorvel.beta.Credential",
      SECRET_SCHEMA_NONE,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  };
  return &value;
}

[[noreturn]] void fail(const char* what, GError* error) {
  // The message reads as what, a colon, then the error text, or "unknown error" without one; the
  // error is freed before throwing.
  std::string text = std::string(what) + ": " + (error && error->message ? error->message : "unknown error");
  if (error) g_error_free(error);
  throw std::runtime_error(text);
}

}  // namespace

SecretStore::SecretStore(std::string service_name) : service_(std::move(service_name)) {}

std::optional<std::string> SecretStore::get(const std::string& key) {
  GError* error = nullptr;
  gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "service", service_.c_str(),
                                             "account", key.c_str(), nullptr);
  if (error) fail("the keychain could not be read", error);
  // No error and no value means no item matches, which is not a failure.
  if (!value) return std::nullopt;
  std::string out = value;
  secret_password_free(value);
  return out;
}

void SecretStore::set(const std::string& key, const std::string& value) {
  GError* error = nullptr;
  const std::string label = "Quorvel " + key;
  secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                             nullptr, &error, "service", service_.c_str(), "account", key.c_str(),
                             nullptr);
  if (error) fail("the keychain could not be written", error);
}

void SecretStore::remove(const std::string& key) {
  GError* error = nullptr;
  secret_password_clear_sync(schema(), nullptr, &error, "service", service_.c_str(), "account",
                             key.c_str(), nullptr);
  if (error) fail("the keychain entry could not be removed", error);
}

}  // namespace quorvel::platform::gtk
