#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/dispatcher.hpp"
#include "bridge/events.hpp"
#include "config/app_config.hpp"
#include "platform/autostart.hpp"
#include "platform/compositing.hpp"
#include "platform/credential_store.hpp"
#include "platform/deep_links.hpp"
#include "platform/global_shortcuts.hpp"
#include "platform/notifier.hpp"
#include "platform/save_dialog.hpp"
#include "platform/tray.hpp"

namespace quorvel::platform {

// A top-level window of the application. Requests report failure instead of throwing; the
// host's window logic ignores those failures on purpose.
class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual bool is_web_view_window() const = 0;
  virtual bool hide() = 0;
  virtual bool show() = 0;
  virtual bool unminimize() = 0;
  virtual bool set_focus() = 0;
  virtual bool minimize() = 0;
  virtual bool toggle_maximize() = 0;
  // Starts a move of the window by the pointer, as a press on a title bar does.
  virtual bool start_dragging() = 0;
  // A close request, as the window's own close button makes: the close handler decides.
  virtual bool close() = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_focused() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_maximized() const = 0;
};

// A host service started with the application, in registration order, before the window
// exists.
struct HostService {
  std::string name;
  std::function<void(const config::Context&)> start;
};

// The desktop services the platform provides; owned by the application object.
struct DesktopServices {
  Tray* tray = nullptr;
  CredentialStore* credentials = nullptr;
  Notifier* notifier = nullptr;
  Autostart* autostart = nullptr;
  GlobalShortcuts* shortcuts = nullptr;
  DeepLinks* deep_links = nullptr;
  SaveDialog* save_dialog = nullptr;
};

// Where the page's bridge calls go.
using CallHandler = std::function<void(bridge::Invocation, bridge::Responder)>;

struct ApplicationOptions {
  // Lets the web driver take over the window for automated tests (development builds only).
  bool automation = false;
  // Accelerated compositing forced on or off, or left to the GL renderer in use.
  CompositingRequest compositing;
};

// The platform's application object: event loop, windows and the services registered on it.
class Application {
 public:
  virtual ~Application() = default;

  virtual void register_service(HostService service) = 0;

  // Runs once on the main thread after the configured window exists. An error text stops the
  // application from starting.
  using SetupStep = std::function<std::optional<std::string>(Application&, const config::Context&)>;
  virtual void set_setup(SetupStep setup) = 0;

  // Creates the configured window, runs the setup step and the event loop. Returns the exit
  // status once the loop has ended.
  virtual int run(const config::Context& context) = 0;

  virtual Window* window(std::string_view label) = 0;

  // Runs `task` on the main thread. Returns false when the event loop can no longer take it.
  virtual bool post(std::function<void()> task) = 0;

  // Ends the event loop in order with the given status.
  virtual void request_exit(int status) = 0;

  virtual DesktopServices desktop() = 0;

  // Sets where the page's calls go. Calls that arrive before it is set are refused.
  virtual void set_call_handler(CallHandler handler) = 0;

  // Where the window's own events (resized, focus changed) go.
  virtual void set_event_sink(bridge::EventSink& events) = 0;

  // Runs a script in the main window's page; main thread only.
  virtual void run_page_script(const std::string& script) = 0;
};

// The application object of the desktop this host was built for (GTK + WebKitGTK).
std::unique_ptr<Application> create_application(int& argc, char**& argv,
                                                ApplicationOptions options);

}  // namespace quorvel::platform
