#pragma once
#include <string>
#include <vector>

#include "bridge/events.hpp"

namespace quorvel::platform {

// Links of the application's URL scheme. New links while running arrive as the event
// "deep-link://new-url".
class DeepLinks {
 public:
  virtual ~DeepLinks() = default;
  // Claims the application's single instance. When another instance already runs, hands it
  // this launch's links and ends this process with status 0.
  virtual void start(const std::vector<std::string>& schemes, bridge::EventSink& events) = 0;
  // The links the application was started with, or empty.
  virtual std::vector<std::string> current() = 0;
};

}  // namespace quorvel::platform
