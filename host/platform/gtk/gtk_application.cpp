#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/application.hpp"
#include "platform/gtk/compat.hpp"
#include "platform/gtk/main_window.hpp"

namespace quorvel::platform {
namespace {

class GtkHostApplication final : public Application {
 public:
  explicit GtkHostApplication(ApplicationOptions options) : options_(options) {}

  void register_service(HostService service) override { services_.push_back(std::move(service)); }

  void set_setup(SetupStep setup) override { setup_ = std::move(setup); }

  int run(const config::Context& context) override {
    main_window_ = std::make_unique<gtk::MainWindow>(context, options_.automation);

    for (const auto& service : services_) service.start(context);

    if (setup_) {
      if (auto error = setup_(*this)) {
        std::fprintf(stderr, "quorvel: start-up failed: %s\n", error->c_str());
        return 1;
      }
    }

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
    exit_status_ = status;
    if (running_) gtk_main_quit();
  }

 private:
  static gboolean on_signal(gpointer data) {
    static_cast<GtkHostApplication*>(data)->request_exit(0);
    return G_SOURCE_CONTINUE;
  }

  ApplicationOptions options_;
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
  return std::make_unique<GtkHostApplication>(options);
}

}  // namespace quorvel::platform
