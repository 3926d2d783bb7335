/*
 * Keeps the page's event subscriptions and turns an emitted event into one script that calls each
 * subscribed page callback. listen and unlisten change the table under the mutex. emit copies the
 * matching listeners under the mutex, builds the script outside it, and hands the script to post_
 * so that run_script_ runs it on the main thread. register_event_commands exposes these operations
 * as inline bridge commands.
 */
#include "bridge/event_hub.hpp"

#include "bridge/dispatcher.hpp"

namespace quorvel::bridge {

EventHub::EventHub(PostToMain post, RunScript run_script)
    : post_(std::move(post)), run_script_(std::move(run_script)) {}

bool EventHub::valid_event_name(std::string_view name) {
  // Names have 1 to 200 characters from letters, digits and - / : _ . so "chat:new" passes and
  // "chat new" does not.
  if (name.empty() || name.size() > 200) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '/' || c == ':' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::uint64_t EventHub::listen(const std::string& event, std::uint64_t callback) {
  std::lock_guard lock(mutex_);
  // One counter starting at 1 serves all events, and clear does not reset it, so ids keep rising
  // after a reload.
  const std::uint64_t id = next_id_++;
  listeners_[event].push_back({id, callback});
  return id;
}

void EventHub::unlisten(const std::string& event, std::uint64_t listener) {
  std::lock_guard lock(mutex_);
  const auto found = listeners_.find(event);
  if (found == listeners_.end()) return;
  std::erase_if(found->second, [&](const Listener& l) { return l.id == listener; });
  // An event left with no listeners is removed, so a later emit returns early and posts no script.
  if (found->second.empty()) listeners_.erase(found);
}

void EventHub::clear() {
  std::lock_guard lock(mutex_);
  listeners_.clear();
}

void EventHub::emit(std::string_view event, const Json& payload) {
  std::vector<Listener> targets;
  {
    std::lock_guard lock(mutex_);
    const auto found = listeners_.find(event);
    if (found == listeners_.end()) return;
    targets = found->second;
  }
  std::string script;
  for (const auto& listener : targets) {
    const Json message = {{"event", event}, {"id", listener.id}, {"payload", payload}};
    // The guard turns each call into a no-op when the page has no bridge object; with two
    // listeners the script holds two such calls.
    script += "window.__QUORVEL_BRIDGE__&&window.__QUORVEL_BRIDGE__.deliver(" +
              std::to_string(listener.callback) + "," + message.dump() + ");";
  }
  post_([run = run_script_, script = std::move(script)] { run(script); });
}

namespace {

std::uint64_t require_id(const Invocation& call, std::string_view key) {
  const auto found = call.args.find(key);
  if (found == call.args.end()) throw ArgumentError("missing argument `" + std::string(key) + "` for " + call.command);
  // Accepts unsigned or non-negative integers only: 7 passes, while -1 and 2.5 are refused.
  if (!found->is_number_unsigned() && !(found->is_number_integer() && found->get<std::int64_t>() >= 0)) {
    throw ArgumentError("argument `" + std::string(key) + "` of " + call.command + " must be a whole number");
  }
  return found->get<std::uint64_t>();
}

std::string require_event(const Invocation& call) {
  std::string event = require_string(call, "event");
  if (!EventHub::valid_event_name(event)) {
    throw ArgumentError("event names use letters, digits and - / : _ . only");
  }
  return event;
}

}  // namespace

void register_event_commands(Dispatcher& dispatcher, EventHub& hub) {
  dispatcher.add("plugin:event|listen", {true, [&hub](const Invocation& call) -> Json {
    const std::string event = require_event(call);
    const std::uint64_t handler = require_id(call, "handler");
    return hub.listen(event, handler);
  }});
  dispatcher.add("plugin:event|unlisten", {true, [&hub](const Invocation& call) -> Json {
    const std::string event = require_event(call);
    hub.unlisten(event, require_id(call, "eventId"));
    return nullptr;
  }});
  // emit and emit_to share this body, so emit_to reads no target and reaches the same listeners; a
  // missing payload is sent as null.
  const auto emit = [&hub](const Invocation& call) -> Json {
    const std::string event = require_event(call);
    const auto payload = call.args.find("payload");
    hub.emit(event, payload == call.args.end() ? Json(nullptr) : *payload);
    return nullptr;
  };
  dispatcher.add("plugin:event|emit", {true, emit});
  dispatcher.add("plugin:event|emit_to", {true, emit});
}

}  // namespace quorvel::bridge
