#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/database.hpp"

namespace quorvel::domain {

struct Account {
  std::string id;
  std::string username;
  std::string email;
  std::string display_name;
  std::string password_hash;
  std::optional<std::string> avatar_url;
  std::string status;
  bool is_platform_admin = false;
  bool allow_dms_from_non_friends = true;
  std::optional<std::string> restricted_at;
  std::optional<std::string> restriction_reason;

  bool restricted() const { return restricted_at.has_value(); }
};

std::optional<Account> find_account_by_id(store::Session& session, const std::string& id);
// By username or e-mail address, case-insensitively (usernames are lower case anyway).
std::optional<Account> find_account_by_login(store::Session& session, const std::string& identifier);
// By id, username or e-mail: the forms an operator may type.
std::optional<Account> find_account_by_any(store::Session& session, const std::string& reference);

// The signed-in user's own record as the client reads it.
nlohmann::json current_user_json(const Account& account);

}  // namespace quorvel::domain
