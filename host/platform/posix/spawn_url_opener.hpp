#pragma once
#include <string>

#include "platform/url_opener.hpp"

namespace quorvel::platform::posix {

// Starts the desktop's opener program (xdg-open) with the URL as its only argument, through no
// shell, and reaps it in the background without waiting for it.
class SpawnUrlOpener : public UrlOpener {
 public:
  explicit SpawnUrlOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
  bool open(const std::string& url) override;

 private:
  std::string program_;
};

}  // namespace quorvel::platform::posix
