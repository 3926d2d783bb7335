#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bridge/command.hpp"
#include "bridge/runtime.hpp"
#include "config/access_rights.hpp"

namespace quorvel::bridge {

// The answer to one call: a JSON value, or one error text.
struct Outcome {
  bool ok = false;
  Json value;
  std::string error;

  static Outcome success(Json value) { return {true, std::move(value), {}}; }
  static Outcome failure(std::string text) { return {false, nullptr, std::move(text)}; }
};

using Responder = std::function<void(Outcome)>;

struct CommandSpec {
  // Inline commands run inside the dispatcher on the calling (main) thread; the others on a
  // runtime worker.
  bool runs_inline = false;
  std::function<Json(const Invocation&)> run;
};

// Routes every call from the page: rights first (deny unless granted), then the command
// table. Every call gets exactly one answer, whatever happens.
class Dispatcher {
 public:
  Dispatcher(const config::AccessRights& rights, Runtime& runtime);

  void add(const std::string& command, CommandSpec spec);
  bool has(const std::string& command) const { return commands_.contains(command); }
  std::vector<std::string> commands() const {
    std::vector<std::string> names;
    for (const auto& [name, spec] : commands_) names.push_back(name);
    return names;
  }

  void dispatch(Invocation call, Responder respond) const;

 private:
  const config::AccessRights& rights_;
  Runtime& runtime_;
  std::map<std::string, CommandSpec, std::less<>> commands_;
};

// Runs a command body and turns what it throws into the outcome the page receives.
Outcome run_command(const CommandSpec& spec, const Invocation& call);

}  // namespace quorvel::bridge
