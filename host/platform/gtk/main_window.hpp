#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "config/app_config.hpp"
#include "platform/application.hpp"
#include "platform/gtk/compat.hpp"

namespace quorvel::platform::gtk {

// The frameless main window with the web view that shows the embedded interface.
class MainWindow final : public Window {
 public:
  struct Hooks {
    // A call from the page; the responder may be called from any thread.
    std::function<void(bridge::Invocation, bridge::Responder)> on_call;
    // Runs a task on the main thread.
    std::function<void(std::function<void()>)> post;
    // The window's own events (resized, focus changed).
    std::function<void(std::string_view, const bridge::Json&)> emit;
  };

  MainWindow(const config::Context& context, bool automation, const CompositingRequest& compositing,
             Hooks hooks);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  const std::string& label() const override { return label_; }
  bool is_web_view_window() const override { return true; }
  bool hide() override;
  bool show() override;
  bool unminimize() override;
  bool set_focus() override;
  bool minimize() override;
  bool toggle_maximize() override;
  bool start_dragging() override;
  bool close() override;
  bool is_visible() const override;
  bool is_focused() const override;
  bool is_minimized() const override;
  bool is_maximized() const override;

  void run_script(const std::string& script);

  WebKitWebView* web_view() const { return web_view_; }
  GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }

 private:
  void create_web_view(bool automation, const CompositingRequest& compositing);
  void choose_compositing(const CompositingRequest& compositing);
  void create_window();
  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean on_focus_change(GtkWidget*, GdkEventFocus* event, gpointer self);

  const config::Context& context_;
  std::string label_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
  Hooks hooks_;
  GdkWindowState window_state_ = static_cast<GdkWindowState>(0);
  int last_width_ = 0;
  int last_height_ = 0;
  // Only the bridge script in the top-level document knows it (see bridge/call_key.hpp).
  std::string call_key_;
  bool refused_call_logged_ = false;
  // The host's own load of the application page, not yet seen by the navigation policy.
  bool host_load_pending_ = false;

  static std::string start_uri() { return std::string(config::app_origin) + "/"; }
};

}  // namespace quorvel::platform::gtk
