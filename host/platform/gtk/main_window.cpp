#include "platform/gtk/main_window.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string_view>

#include "platform/gtk/web_context.hpp"

namespace quorvel::platform::gtk {
namespace {

bool is_application_uri(std::string_view uri) {
  const std::string prefix = std::string(config::app_origin) + "/";
  return uri.starts_with(prefix) || uri == config::app_origin || uri == "about:blank";
}

// The page stays on the application: every other navigation, and every new window, is
// refused. Outside links go through the host's open-link command instead.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      const char* uri = webkit_uri_request_get_uri(request);
      if (uri && is_application_uri(uri)) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean suppress_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                               WebKitHitTestResult*, gpointer) {
  return TRUE;
}

gboolean hide_instead_of_close(GtkWidget* widget, GdkEvent*, gpointer) {
  gtk_widget_hide(widget);
  return TRUE;
}

WebKitWebView* hand_web_view_to_automation(WebKitAutomationSession*, gpointer data) {
  return static_cast<WebKitWebView*>(data);
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "quorvel");
  webkit_application_info_set_version(info, 0, 1, 3);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(hand_web_view_to_automation), data);
}

GdkPixbuf* pixbuf_from_png(std::span<const std::uint8_t> png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

MainWindow::MainWindow(const config::Context& context, bool automation)
    : context_(context), label_(context.window.label) {
  create_web_view(automation);
  create_window();
}

MainWindow::~MainWindow() {
  if (window_) gtk_widget_destroy(window_);
}

void MainWindow::create_web_view(bool automation) {
  WebKitWebContext* web_context = application_web_context(context_);
  if (automation) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Development builds may point the interface at another local service (tests start one on a
  // free port); release builds always use the built-in origin.
  const char* api_origin_override = context_.development ? std::getenv("QUORVEL_API_ORIGIN") : nullptr;
  if (api_origin_override && *api_origin_override) {
    const std::string source = "window.__QUORVEL_RUNTIME__ = Object.freeze(" +
                               nlohmann::json{{"apiOrigin", api_origin_override}}.dump() + ");";
    WebKitUserScript* script = webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                           "user-content-manager", content,
                                           "is-controlled-by-automation", automation ? TRUE : FALSE,
                                           nullptr));
  g_object_unref(content);
  if (automation) {
    g_signal_connect(web_context, "automation-started", G_CALLBACK(automation_started), web_view_);
  }

  WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, context_.development);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, context_.development);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(decide_policy), nullptr);
  if (!context_.development) {
    g_signal_connect(web_view_, "context-menu", G_CALLBACK(suppress_context_menu), nullptr);
  }
}

void MainWindow::create_window() {
  const auto& cfg = context_.window;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), cfg.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), cfg.width, cfg.height);
  GdkGeometry geometry{};
  geometry.min_width = cfg.min_width;
  geometry.min_height = cfg.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_decorated(GTK_WINDOW(window_), cfg.decorations);
  gtk_window_set_resizable(GTK_WINDOW(window_), cfg.resizable);
  gtk_window_set_role(GTK_WINDOW(window_), cfg.label.c_str());

  if (GdkPixbuf* icon = pixbuf_from_png(context_.window_icon_png)) {
    gtk_window_set_icon(GTK_WINDOW(window_), icon);
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }

  g_signal_connect(window_, "delete-event", G_CALLBACK(hide_instead_of_close), nullptr);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));

  const std::string start = std::string(config::app_origin) + "/";
  webkit_web_view_load_uri(web_view_, start.c_str());
  if (cfg.visible) gtk_widget_show_all(window_);
}

bool MainWindow::hide() {
  if (!window_) return false;
  gtk_widget_hide(window_);
  return true;
}

bool MainWindow::show() {
  if (!window_) return false;
  gtk_widget_show_all(window_);
  return true;
}

bool MainWindow::unminimize() {
  if (!window_) return false;
  gtk_window_deiconify(GTK_WINDOW(window_));
  return true;
}

bool MainWindow::set_focus() {
  if (!window_) return false;
  gtk_window_present(GTK_WINDOW(window_));
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
  return true;
}

bool MainWindow::is_visible() const { return window_ && gtk_widget_get_visible(window_); }

}  // namespace quorvel::platform::gtk
