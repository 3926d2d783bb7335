#pragma once
#include "platform/notifier.hpp"

namespace quorvel::platform::gtk {

// Desktop notifications through the freedesktop notification service (libnotify).
class LibnotifyNotifier final : public Notifier {
 public:
  ~LibnotifyNotifier() override;
  void start(const std::string& application_name) override;
  bool permission_granted() override;
  std::string request_permission() override;
  void notify(const std::string& title, const std::string& body) override;
};

}  // namespace quorvel::platform::gtk
