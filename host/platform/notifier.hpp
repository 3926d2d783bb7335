#pragma once
#include <string>

namespace quorvel::platform {

// Desktop notifications. Failures throw std::runtime_error.
class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void start(const std::string& application_name) = 0;
  virtual bool permission_granted() = 0;
  // "granted" or "denied".
  virtual std::string request_permission() = 0;
  virtual void notify(const std::string& title, const std::string& body) = 0;
};

}  // namespace quorvel::platform
