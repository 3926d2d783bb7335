/*
 * Restores the main window, when it exists, by unminimising, showing and focusing it.
 */
#include "app/window_control.hpp"

namespace quorvel::app {

void show_main_window(platform::Application& application) {
  platform::Window* window = application.window("main");
  if (!window) return;
  window->unminimize();
  window->show();
  window->set_focus();
}

}  // namespace quorvel::app
