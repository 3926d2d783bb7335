#pragma once

#include <string>
#include <vector>

#include "hub/publisher.hpp"

namespace quorvel::hub {

// Calls into the features' access hooks. A hook that is missing or throws answers "no" (and
// the failure is logged): one broken feature must not take the hub down or open a group.
bool allowed(const GroupAccess::Check& check, const std::string& user_id, const std::string& id);
std::vector<std::string> related(const GroupAccess::Related& hook, const std::string& user_id);

}  // namespace quorvel::hub
