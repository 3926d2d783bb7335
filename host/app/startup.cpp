/*
 * Runs start-up in a fixed order: read the arguments, create the application, attach the event hub
 * and host services, then install a setup callback that receives the context and builds the tray,
 * dispatcher and commands. The context is built on a dedicated thread before app.run, and a failed
 * build returns context_failure_status without running the application. The objects the setup
 * callback creates are held in this function's locals, so they stay alive until run_host returns.
 */
#include "app/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/arguments.hpp"
#include "app/commands.hpp"
#include "app/host_commands.hpp"
#include "app/services.hpp"
#include "bridge/event_hub.hpp"
#include "bridge/runtime.hpp"
#include "config/app_config.hpp"
#include "config/build_settings.hpp"
#include "tray/tray_menu.hpp"

namespace quorvel::app {

int run_host(std::span<const std::string_view> arguments, const ApplicationFactory& factory,
             const ContextBuilder& build_context, const VoiceEngineFactory& voice) {
  const bool hidden = has_hidden_argument(arguments);

  platform::ApplicationOptions options;
  // Automation is honoured only in a development build; in a release build the argument is
  // ignored.
  options.automation = config::build::development && has_automation_argument(arguments);
  options.compositing = compositing_request(arguments, std::getenv(platform::compositing_variable.data()));
  // An unreadable compositing value is only reported; start-up continues with the request as
  // returned.
  if (options.compositing.error) std::fprintf(stderr, "quorvel: %s\n", options.compositing.error->c_str());
  auto application = factory(options);
  platform::Application& app = *application;

  bridge::EventHub events([&app](std::function<void()> task) { app.post(std::move(task)); },
                          [&app](const std::string& script) { app.run_page_script(script); });
  app.set_event_sink(events);
  for (auto& service : host_services(app, events)) app.register_service(std::move(service));

  bridge::Runtime runtime;
  // Declared after the event hub it reports to, so it is gone (its session left) before the hub.
  std::unique_ptr<media::VoiceEngine> voice_engine = voice ? voice(events) : nullptr;
  std::unique_ptr<tray::TrayController> tray;
  std::unique_ptr<bridge::Dispatcher> dispatcher;
  std::unique_ptr<HostCommands> host_commands;
  app.set_setup([&, hidden](platform::Application& a, const config::Context& context)
                    -> std::optional<std::string> {
    const platform::DesktopServices desktop = a.desktop();
    // Returning a message makes setup fail; a desktop without a tray stops here, before any
    // command is registered.
    if (!desktop.tray) return "this desktop has no tray facility";
    tray = std::make_unique<tray::TrayController>(*desktop.tray, a, events);
    if (auto error = tray->setup(context.window_icon_png)) return error;

    // Only a main window that is a web view window is hidden, and a missing one is skipped.
    if (hidden) {
      platform::Window* window = a.window("main");
      if (window && window->is_web_view_window()) window->hide();
    }

    dispatcher = std::make_unique<bridge::Dispatcher>(context.access_rights, runtime);
    register_commands(*dispatcher, {a, desktop, *tray, events, runtime});
    host_commands = std::make_unique<HostCommands>(context, runtime, events, desktop.save_dialog, voice_engine.get(),
                                                   desktop.shortcuts);
    host_commands->register_on(*dispatcher);
    // The call handler is installed last, after every command is registered, and it routes each
    // invocation through the dispatcher.
    a.set_call_handler([d = dispatcher.get()](bridge::Invocation call, bridge::Responder respond) {
      d->dispatch(std::move(call), std::move(respond));
    });
    return std::nullopt;
  });

  std::string error;
  auto context = build_context_on_dedicated_thread(build_context, error);
  if (!context) {
    std::fprintf(stderr, "%s: %s\n", context_failure_diagnostic, error.c_str());
    return context_failure_status;
  }
  const int status = app.run(*context);
  // The runtime is stopped only after app.run returns.
  runtime.stop();
  return status;
}

}  // namespace quorvel::app
