#pragma once
#include "platform/application.hpp"

namespace quorvel::app {

// Brings the main window back: leave the minimised state, become visible, take focus. Each
// request is made even when the one before it failed.
void show_main_window(platform::Application& application);

}  // namespace quorvel::app
