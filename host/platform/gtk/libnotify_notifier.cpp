/*
 * Sends desktop notifications through libnotify, whose process-wide initialised state stands in
 * for both readiness and permission. start initialises it once under the application's name,
 * notify refuses to run without it and turns a failed show into an exception, and the destructor
 * shuts it down.
 */
#include "platform/gtk/libnotify_notifier.hpp"

#include <libnotify/notify.h>

#include <stdexcept>

namespace quorvel::platform::gtk {

LibnotifyNotifier::~LibnotifyNotifier() {
  if (notify_is_initted()) notify_uninit();
}

void LibnotifyNotifier::start(const std::string& application_name) {
  if (!notify_is_initted()) notify_init(application_name.c_str());
}

// The desktop asks no permission for notifications; they are allowed whenever the
// notification service can be reached.
bool LibnotifyNotifier::permission_granted() { return notify_is_initted(); }

std::string LibnotifyNotifier::request_permission() {
  return notify_is_initted() ? "granted" : "denied";
}

void LibnotifyNotifier::notify(const std::string& title, const std::string& body) {
  if (!notify_is_initted()) throw std::runtime_error("the notification service is not available");
  NotifyNotification* notification =
      notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(), "quorvel");
  GError* error = nullptr;
  const gboolean shown = notify_notification_show(notification, &error);
  g_object_unref(notification);
  if (!shown) {
    std::string text = std::string("the notification could not be shown: ") +
                       (error && error->message ? error->message : "unknown error");
    if (error) g_error_free(error);
    throw std::runtime_error(text);
  }
}

}  // namespace quorvel::platform::gtk
