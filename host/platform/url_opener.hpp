#pragma once
#include <string>

namespace quorvel::platform {

// Hands a URL to the user's default handler for it (for web links, the default browser).
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Starts the handler and returns without waiting for it. Returns false when it could not be
  // started.
  virtual bool open(const std::string& url) = 0;
};

}  // namespace quorvel::platform
