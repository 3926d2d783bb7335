#pragma once
#include <memory>
#include <string>

#include "config/app_config.hpp"
#include "platform/application.hpp"
#include "platform/gtk/compat.hpp"

namespace quorvel::platform::gtk {

// The frameless main window with the web view that shows the embedded interface.
class MainWindow final : public Window {
 public:
  MainWindow(const config::Context& context, bool automation);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  const std::string& label() const override { return label_; }
  bool is_web_view_window() const override { return true; }
  bool hide() override;
  bool show() override;
  bool unminimize() override;
  bool set_focus() override;
  bool is_visible() const override;

  WebKitWebView* web_view() const { return web_view_; }
  GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }

 private:
  void create_web_view(bool automation);
  void create_window();

  const config::Context& context_;
  std::string label_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
};

}  // namespace quorvel::platform::gtk
