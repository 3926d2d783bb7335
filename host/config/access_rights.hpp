#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::config {

// One capability: the commands a set of windows may call. Commands are named
// `plugin:<service>|<operation>`; the host's own commands are bare names and always callable.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  std::set<std::string, std::less<>> commands;
};

class AccessRights {
 public:
  explicit AccessRights(std::vector<Capability> capabilities);

  // Deny first: a command is allowed only when a capability bound to the window grants it.
  bool allows(std::string_view window_label, std::string_view command) const;

  const std::vector<Capability>& capabilities() const { return capabilities_; }

 private:
  std::vector<Capability> capabilities_;
};

// The host's own commands, callable from the main window whatever the capabilities say.
const std::vector<std::string>& host_commands();

// The main window's rights as the application ships them.
AccessRights default_access_rights();

}  // namespace quorvel::config
