/*
 * Routes page calls to command bodies and gives each call an answer. Rights come first, then the
 * command table, then the body runs inline or on a runtime worker, and run_command turns its
 * result or exception into an Outcome.
 */
#include "bridge/dispatcher.hpp"

#include <cstdio>
#include <memory>

namespace quorvel::bridge {

Dispatcher::Dispatcher(const config::AccessRights& rights, Runtime& runtime)
    : rights_(rights), runtime_(runtime) {}

void Dispatcher::add(const std::string& command, CommandSpec spec) {
  commands_[command] = std::move(spec);
}

Outcome run_command(const CommandSpec& spec, const Invocation& call) {
  try {
    return Outcome::success(spec.run(call));
  } catch (const CommandError& e) {
    return Outcome::failure(e.what());
  } catch (const ArgumentError& e) {
    return Outcome::failure(e.what());
  } catch (const std::exception& e) {
    // Not one of the command's own texts: log the detail, give the page a plain sentence.
    std::fprintf(stderr, "quorvel: command %s failed: %s\n", call.command.c_str(), e.what());
    return Outcome::failure("command " + call.command + " failed");
  } catch (...) {
    return Outcome::failure("command " + call.command + " failed");
  }
}

void Dispatcher::dispatch(Invocation call, Responder respond) const {
  // Rights are checked before the table, so a disallowed window gets the refusal text even for a
  // command that does not exist.
  if (!rights_.allows(call.window_label, call.command)) {
    respond(Outcome::failure("command " + call.command + " is not allowed in window " +
                             call.window_label));
    return;
  }
  const auto found = commands_.find(call.command);
  if (found == commands_.end()) {
    respond(Outcome::failure("command " + call.command + " is not available"));
    return;
  }
  const CommandSpec& spec = found->second;
  if (spec.runs_inline) {
    respond(run_command(spec, call));
    return;
  }
  // The responder is shared so that, when spawn refuses the task, this thread can still answer
  // through it after the lambda took its copy.
  auto shared_respond = std::make_shared<Responder>(std::move(respond));
  const bool started = runtime_.spawn([&spec, call = std::move(call), shared_respond] {
    (*shared_respond)(run_command(spec, call));
  });
  if (!started) (*shared_respond)(Outcome::failure("the application is shutting down"));
}

}  // namespace quorvel::bridge
