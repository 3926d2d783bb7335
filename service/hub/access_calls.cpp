/*
 * Wrap the features' access hooks: an empty hook, or one that throws a std::exception, yields a
 * denial or an empty list, and the thrown failure is logged.
 */
#include "hub/access_calls.hpp"

#include "http/request_log.hpp"

namespace quorvel::hub {

bool allowed(const GroupAccess::Check& check, const std::string& user_id, const std::string& id) {
  try {
    // An empty std::function tests false here and is never called.
    return check && check(user_id, id);
  } catch (const std::exception& error) {
    http::log_error(std::string("hub access check failed: ") + error.what());
    return false;
  }
}

std::vector<std::string> related(const GroupAccess::Related& hook, const std::string& user_id) {
  if (!hook) return {};
  try {
    return hook(user_id);
  } catch (const std::exception& error) {
    http::log_error(std::string("hub audience lookup failed: ") + error.what());
    return {};
  }
}

}  // namespace quorvel::hub
