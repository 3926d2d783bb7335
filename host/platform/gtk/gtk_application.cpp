/*
 * The GTK desktop host. create_application initialises GTK and builds a host that owns one of each
 * desktop service and hands them out as pointers through desktop(). run starts the registered
 * services, creates the main window with hooks back into the host and runs the setup step. It then
 * blocks in the GTK main loop until request_exit, SIGTERM or SIGINT quits it. post queues tasks on
 * the main loop, and the window is destroyed before run returns the stored exit status.
 */
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/application.hpp"
#include "platform/gtk/compat.hpp"
#include "platform/gtk/ayatana_tray.hpp"
#include "platform/gtk/dbus_deep_links.hpp"
#include "platform/gtk/gtk_save_dialog.hpp"
#include "platform/gtk/libnotify_notifier.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/secret_store.hpp"
#include "platform/gtk/x11_shortcuts.hpp"
#include "platform/xdg/xdg_autostart.hpp"

#include <filesystem>

namespace quorvel::platform {
namespace {

class GtkHostApplication final : public Application {
 public:
  // executable_ is declared before autostart_ and deep_links_, so it is already set when they
  // receive it; the declaration order decides this.
  GtkHostApplication(ApplicationOptions options, std::vector<std::string> arguments)
      : options_(options),
        executable_(executable_path()),
        secrets_("com.pelk.quorvel.beta"),
        autostart_("quorvel", executable_),
        deep_links_("com.pelk.quorvel.beta", executable_, std::move(arguments)) {}

  DesktopServices desktop() override {
    // Pointers to members of this host, valid only while the host exists.
    return {&tray_, &secrets_, &notifier_, &autostart_, &shortcuts_, &deep_links_, &save_dialog_};
  }

  void set_call_handler(CallHandler handler) override { call_handler_ = std::move(handler); }

  void set_event_sink(bridge::EventSink& events) override { events_ = &events; }

  void run_page_script(const std::string& script) override {
    if (main_window_) main_window_->run_script(script);
  }

  void register_service(HostService service) override { services_.push_back(std::move(service)); }

  void set_setup(SetupStep setup) override { setup_ = std::move(setup); }

  int run(const config::Context& context) override {
    for (const auto& service : services_) service.start(context);

    gtk::MainWindow::Hooks hooks;
    // A call that arrives before set_call_handler gets a failure reply, so no responder is left
    // unanswered.
    hooks.on_call = [this](bridge::Invocation call, bridge::Responder respond) {
      if (!call_handler_) {
        respond(bridge::Outcome::failure("the host is not ready for calls"));
        return;
      }
      call_handler_(std::move(call), std::move(respond));
    };
    hooks.post = [this](std::function<void()> task) { post(std::move(task)); };
    hooks.emit = [this](std::string_view event, const bridge::Json& payload) {
      if (events_) events_->emit(event, payload);
    };
    main_window_ = std::make_unique<gtk::MainWindow>(context, options_.automation, options_.compositing,
                                                     std::move(hooks));

    if (setup_) {
      // A setup error returns 1 before the main loop starts and before any signal source is
      // installed.
      if (auto error = setup_(*this, context)) {
        std::fprintf(stderr, "quorvel: start-up failed: %s\n", error->c_str());
        return 1;
      }
    }

    // The GLib signal sources run on_signal from the main loop rather than in signal context, so
    // request_exit runs on the main thread.
    const guint term = g_unix_signal_add(SIGTERM, &on_signal, this);
    const guint interrupt = g_unix_signal_add(SIGINT, &on_signal, this);
    running_ = true;
    gtk_main();
    running_ = false;
    g_source_remove(term);
    g_source_remove(interrupt);

    // Ordered shutdown: the window and its web view go before the process ends.
    main_window_.reset();
    return exit_status_;
  }

  Window* window(std::string_view label) override {
    if (main_window_ && main_window_->label() == label) return main_window_.get();
    return nullptr;
  }

  bool post(std::function<void()> task) override {
    // The task is boxed on the heap because the idle source carries only a pointer. The destroy
    // notify deletes it after its single run, or when the source is removed before running.
    auto* heap = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    return true;
  }

  void request_exit(int status) override {
    // Before the loop runs, only the status is stored, and that status becomes run's return value
    // later.
    exit_status_ = status;
    if (running_) gtk_main_quit();
  }

 private:
  static gboolean on_signal(gpointer data) {
    static_cast<GtkHostApplication*>(data)->request_exit(0);
    // Keeping the source lets later signals request exit too; run removes the source after the
    // loop ends.
    return G_SOURCE_CONTINUE;
  }

  // Falls back to the bare name "quorvel" when /proc/self/exe cannot be read.
  static std::string executable_path() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("quorvel") : path.string();
  }

  ApplicationOptions options_;
  std::string executable_;
  gtk::AyatanaTray tray_;
  gtk::SecretStore secrets_;
  gtk::LibnotifyNotifier notifier_;
  xdg::XdgAutostart autostart_;
  gtk::X11Shortcuts shortcuts_;
  gtk::DbusDeepLinks deep_links_;
  gtk::GtkSaveDialog save_dialog_;
  CallHandler call_handler_;
  bridge::EventSink* events_ = nullptr;
  std::vector<HostService> services_;
  SetupStep setup_;
  std::unique_ptr<gtk::MainWindow> main_window_;
  int exit_status_ = 0;
  bool running_ = false;
};

}  // namespace

std::unique_ptr<Application> create_application(int& argc, char**& argv,
                                                ApplicationOptions options) {
  g_set_prgname("quorvel");
  g_set_application_name("Quorvel");
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("quorvel: cannot open a display; the desktop window needs a graphical session\n",
               stderr);
    std::exit(1);
  }
  // gtk_init_check has already taken out the options it handles, so deep links see only the
  // remaining arguments, without the program name.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return std::make_unique<GtkHostApplication>(options, std::move(arguments));
}

}  // namespace quorvel::platform
