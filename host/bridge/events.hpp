#pragma once
#include <string_view>

#include "bridge/command.hpp"

namespace quorvel::bridge {

// Delivers a named host event with a JSON payload to every subscriber in the main window.
// Safe to call from any thread: delivery happens on the main thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, const Json& payload) = 0;
};

}  // namespace quorvel::bridge
