#pragma once
#include <string>
#include <vector>

#include "platform/deep_links.hpp"
#include "platform/gtk/compat.hpp"

namespace quorvel::platform::gtk {

// Deep links on the desktop: a .desktop entry registers the URL scheme handler; the first
// instance owns the application's name on the session bus, and later launches hand their links
// to it over D-Bus and exit.
class DbusDeepLinks final : public DeepLinks {
 public:
  DbusDeepLinks(std::string application_id, std::string executable, std::vector<std::string> arguments);
  ~DbusDeepLinks() override;
  void start(const std::vector<std::string>& schemes, bridge::EventSink& events) override;
  std::vector<std::string> current() override { return current_; }

 private:
  static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
  void register_scheme_handler(const std::vector<std::string>& schemes);

  std::string application_id_;
  std::string executable_;
  std::vector<std::string> arguments_;
  std::vector<std::string> schemes_;
  std::vector<std::string> current_;
  bridge::EventSink* events_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  guint registration_ = 0;
};

// Links of the given schemes among the command-line arguments, in order.
std::vector<std::string> links_in_arguments(const std::vector<std::string>& arguments,
                                            const std::vector<std::string>& schemes);

}  // namespace quorvel::platform::gtk
