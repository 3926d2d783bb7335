/*
 * Implements single-instance deep links over the session bus. start collects the launch arguments
 * that use a known scheme. It then asks the bus for the application id without queueing. If
 * another process already owns the name, the links go to that owner's Open method and this process
 * exits. Otherwise an object is exported whose Open method filters the incoming URLs and emits
 * them as events. On every path that keeps running, a desktop entry is written and made the
 * default handler for each scheme.
 */
#include "platform/gtk/dbus_deep_links.hpp"

#include <gio/gdesktopappinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/xdg/xdg_autostart.hpp"

namespace quorvel::platform::gtk {
namespace {

constexpr const char* object_path = "/com/pelk/quorvel/DeepLinks";
// Introspection data for the exported object: a single method, Open, that takes an array of
// strings.
constexpr const char* interface_xml =
    "<node><interface name='com.pelk.quorvel.DeepLinks'>"
    "<method name='Open'><arg type='as' name='urls' direction='in'/></method>"
    "</interface></node>";

// A relative or empty XDG_DATA_HOME is ignored. For example, with it unset and HOME=/home/a the
// result is /home/a/.local/share; "/tmp" stands in when HOME is unset.
std::string data_home() {
  const char* configured = std::getenv("XDG_DATA_HOME");
  if (configured && *configured == '/') return configured;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "/tmp") + "/.local/share";
}

}  // namespace

// Compares "scheme:" without regard to case and requires at least one character after the colon.
// With scheme "x", "X:y" matches but "x:" does not. The break adds each argument once, at its
// first matching scheme.
std::vector<std::string> links_in_arguments(const std::vector<std::string>& arguments,
                                            const std::vector<std::string>& schemes) {
  std::vector<std::string> links;
  for (const auto& argument : arguments) {
    for (const auto& scheme : schemes) {
      const std::string prefix = scheme + ":";
      if (argument.size() > prefix.size() &&
          std::equal(prefix.begin(), prefix.end(), argument.begin(),
                     [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
        links.push_back(argument);
        break;
      }
    }
  }
  return links;
}

DbusDeepLinks::DbusDeepLinks(std::string application_id, std::string executable,
                             std::vector<std::string> arguments)
    : application_id_(std::move(application_id)),
      executable_(std::move(executable)),
      arguments_(std::move(arguments)) {}

DbusDeepLinks::~DbusDeepLinks() {
  if (bus_ && registration_) g_dbus_connection_unregister_object(bus_, registration_);
  if (bus_) g_object_unref(bus_);
}

void DbusDeepLinks::start(const std::vector<std::string>& schemes, bridge::EventSink& events) {
  schemes_ = schemes;
  events_ = &events;
  current_ = links_in_arguments(arguments_, schemes);

  GError* error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus_) {
    // Without a session bus there is no other instance to find: run as the only one.
    std::fprintf(stderr, "quorvel: no session bus, links cannot be shared between launches: %s\n",
                 error ? error->message : "unknown");
    if (error) g_error_free(error);
    register_scheme_handler(schemes);
    return;
  }

  // Only EXISTS leads to forwarding. Any other code, including the 0 left when the call fails,
  // carries on as the first instance.
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", application_id_.c_str(), 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  guint32 result = 0;
  if (reply) {
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
  } else {
    std::fprintf(stderr, "quorvel: cannot claim the application name: %s\n", error ? error->message : "unknown");
    g_clear_error(&error);
  }

  if (result == 3 /* EXISTS */) {
    // Another instance runs: it gets this launch's links, and this launch ends.
    GVariantBuilder urls;
    g_variant_builder_init(&urls, G_VARIANT_TYPE("as"));
    for (const auto& link : current_) g_variant_builder_add(&urls, "s", link.c_str());
    // Sent even when this launch carries no links, and waits up to 5000 ms for the running
    // instance.
    GVariant* forwarded = g_dbus_connection_call_sync(
        bus_, application_id_.c_str(), object_path, "com.pelk.quorvel.DeepLinks", "Open",
        g_variant_new("(as)", &urls), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (forwarded) g_variant_unref(forwarded);
    if (error) {
      std::fprintf(stderr, "quorvel: the running instance did not take the links: %s\n", error->message);
      g_error_free(error);
    }
    // The process ends with status 0 whether or not the forwarding call succeeded.
    std::exit(0);
  }

  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interface_xml, nullptr);
  // The table is static because the bus keeps a pointer to it while the object is registered.
  // `this` comes back as the user data in on_method_call, so this object must outlive the
  // registration, which the destructor ends.
  static const GDBusInterfaceVTable vtable = {&DbusDeepLinks::on_method_call, nullptr, nullptr, {}};
  registration_ = g_dbus_connection_register_object(bus_, object_path, node->interfaces[0], &vtable,
                                                    this, nullptr, &error);
  g_dbus_node_info_unref(node);
  if (!registration_) {
    std::fprintf(stderr, "quorvel: cannot receive links from later launches: %s\n", error ? error->message : "unknown");
    g_clear_error(&error);
  }
  register_scheme_handler(schemes);
}

void DbusDeepLinks::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* method, GVariant* parameters,
                                   GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<DbusDeepLinks*>(data);
  if (g_strcmp0(method, "Open") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", "unknown method");
    return;
  }
  GVariantIter* iter = nullptr;
  g_variant_get(parameters, "(as)", &iter);
  std::vector<std::string> received;
  const gchar* url = nullptr;
  while (g_variant_iter_next(iter, "&s", &url)) received.emplace_back(url);
  g_variant_iter_free(iter);
  // The caller gets its empty reply before filtering, so a call with no matching links still
  // succeeds.
  g_dbus_method_invocation_return_value(invocation, nullptr);

  // Only links of our own schemes pass; anything else a caller sends is dropped here.
  const auto links = links_in_arguments(received, self->schemes_);
  if (!links.empty() && self->events_) self->events_->emit("deep-link://new-url", links);
}

// Rewrites the entry on every start. Exec ends in %u, so the desktop passes the opened link as an
// argument, and a later launch finds it through links_in_arguments.
void DbusDeepLinks::register_scheme_handler(const std::vector<std::string>& schemes) {
  // The desktop finds the handler of quorvel:// links through this entry.
  const std::string dir = data_home() + "/applications";
  g_mkdir_with_parents(dir.c_str(), 0700);
  const std::string path = dir + "/" + application_id_ + ".desktop";
  std::string mime;
  // For example, schemes {"a","b"} give "x-scheme-handler/a;x-scheme-handler/b;".
  for (const auto& scheme : schemes) mime += "x-scheme-handler/" + scheme + ";";
  {
    std::ofstream out(path, std::ios::trunc);
    out << "[Desktop Entry]\nType=Application\nName=Quorvel\n"
        << "Exec=" << xdg::XdgAutostart::quote_exec_argument(executable_) << " %u\n"
        << "Terminal=false\nNoDisplay=true\nMimeType=" << mime << "\n";
    if (!out) {
      std::fprintf(stderr, "quorvel: cannot write %s\n", path.c_str());
      return;
    }
  }
  // The entry is loaded back from the file just written, so the default association names exactly
  // that file.
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(path.c_str());
  if (!info) return;
  for (const auto& scheme : schemes) {
    const std::string type = "x-scheme-handler/" + scheme;
    GError* error = nullptr;
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(info), type.c_str(), &error)) {
      std::fprintf(stderr, "quorvel: cannot register the %s handler: %s\n", scheme.c_str(),
                   error ? error->message : "unknown");
      g_clear_error(&error);
    }
  }
  g_object_unref(info);
}

}  // namespace quorvel::platform::gtk
