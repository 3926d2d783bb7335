#include "media/push_to_talk.hpp"

#include <stdexcept>

namespace quorvel::media {

using bridge::Json;

void PushToTalkKey::release() {
  if (current_.empty()) return;
  shortcuts_.unregister_shortcuts({current_});
  // A key let go of while held would otherwise keep the microphone open.
  engine_.set_push_to_talk_held(false);
  current_.clear();
}

Json PushToTalkKey::set(const bridge::Invocation& call) {
  if (!call.args.is_object()) throw bridge::ArgumentError("the arguments of " + call.command + " must be an object");
  const auto found = call.args.find("shortcut");
  if (found == call.args.end()) throw bridge::ArgumentError("missing argument `shortcut` for " + call.command);
  if (!found->is_null() && !found->is_string()) {
    throw bridge::ArgumentError("argument `shortcut` of " + call.command + " must be a shortcut or null");
  }
  const std::string wanted = found->is_string() ? found->get<std::string>() : std::string();
  if (!wanted.empty() && wanted == current_) return {{"registered", true}};
  release();
  if (wanted.empty()) return {{"registered", false}};
  if (!shortcuts_.available()) return {{"registered", false}, {"reason", "unsupported"}};
  try {
    shortcuts_.register_shortcuts({wanted}, [this](const std::string& shortcut, platform::GlobalShortcuts::State state) {
      const bool pressed = state == platform::GlobalShortcuts::State::pressed;
      engine_.set_push_to_talk_held(pressed);
      events_.emit(push_to_talk_event, {{"shortcut", shortcut}, {"state", pressed ? "Pressed" : "Released"}});
    });
  } catch (const std::exception& e) {
    throw bridge::CommandError(e.what());
  }
  current_ = wanted;
  return {{"registered", true}};
}

}  // namespace quorvel::media
