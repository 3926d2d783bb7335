/*
 * Builds the application's main window: a GTK toplevel holding a WebKit view that loads the
 * embedded interface from the application origin and talks to the host over a keyed message
 * bridge. The constructor creates the view first, with its user scripts, message handler, settings
 * and compositing, then the window, which adds the view, starts the single host load and
 * optionally shows itself. decide_policy keeps navigation on the application, and
 * on_script_message checks and decodes each page call and hands it to the on_call hook. Replies
 * return through the post hook on the main thread, and window signals feed the cached state and
 * the emit hook.
 */
#include "platform/gtk/main_window.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bridge/call_key.hpp"
#include "bridge/page_script.hpp"
#include "bridge/staged_bytes.hpp"
#include "platform/gtk/gl_renderer.hpp"
#include "platform/gtk/web_context.hpp"

namespace quorvel::platform::gtk {
namespace {

// True for the origin itself or anything under it; requiring the slash after the origin keeps an
// address that merely begins with the same text, such as a longer host name, from matching.
bool is_application_uri(std::string_view uri) {
  const std::string prefix = std::string(config::app_origin) + "/";
  return uri.starts_with(prefix) || uri == config::app_origin;
}

// Refused addresses go to the log cut short: a data: address may be megabytes long.
void log_refused_load(const char* uri) {
  // A 500-character address prints its first 160 characters followed by "..."; a null address
  // prints as empty.
  constexpr std::size_t shown = 160;
  const std::string_view text = uri ? uri : "";
  std::fprintf(stderr, "quorvel: refused to load %.*s%s in the window\n", static_cast<int>(std::min(text.size(), shown)),
               text.data(), text.size() > shown ? "..." : "");
}

}  // namespace

// The page stays on the application, and nothing loads in a frame: a frame of the page's own
// origin could script the page and its bridge. The engine does not say here which frame a
// navigation is for, so the window allows exactly what the main frame needs: the load the
// host starts and the page reloading itself. Every other navigation in any frame, and every
// new window, is refused; outside links go through the host's open-link command instead.
gboolean MainWindow::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const bool application = uri && is_application_uri(uri);
      const auto kind = webkit_navigation_action_get_navigation_type(action);
      // Only a plain load of exactly the start address passes while the host's own load is
      // pending, and passing clears the flag, so a later scripted load of the same address is
      // refused.
      if (application && kind == WEBKIT_NAVIGATION_TYPE_OTHER && self->host_load_pending_ &&
          std::string_view(uri) == self->start_uri()) {
        self->host_load_pending_ = false;
        return FALSE;
      }
      // A reload keeps the page on the application, so it is allowed whenever the address is the
      // application's.
      if (application && kind == WEBKIT_NAVIGATION_TYPE_RELOAD) return FALSE;
      log_refused_load(uri);
      // Ignoring and returning TRUE tells WebKit the decision is made; this covers link clicks,
      // form submissions, history moves and any address off the application.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // New windows are refused whatever their address.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      // Other decision types, such as responses, get WebKit's default handling.
      return FALSE;
  }
}

namespace {

gboolean suppress_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                               WebKitHitTestResult*, gpointer) {
  // Returning TRUE keeps the menu from being shown; this handler is connected only outside
  // development builds.
  return TRUE;
}

gboolean hide_instead_of_close(GtkWidget* widget, GdkEvent*, gpointer) {
  // Returning TRUE stops the default handler from destroying the window, so window_ and the web
  // view stay valid after a close request and show() can bring them back.
  gtk_widget_hide(widget);
  return TRUE;
}

WebKitWebView* hand_web_view_to_automation(WebKitAutomationSession*, gpointer data) {
  // Automation asking for a new view gets the one existing view, so a driver controls the
  // application window instead of a fresh one.
  return static_cast<WebKitWebView*>(data);
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "quorvel");
  webkit_application_info_set_version(info, 0, 1, 3);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The view passed as data here becomes the answer to every create-web-view request of this
  // session.
  g_signal_connect(session, "create-web-view", G_CALLBACK(hand_web_view_to_automation), data);
}

GdkPixbuf* pixbuf_from_png(std::span<const std::uint8_t> png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns its pixbuf, so an extra reference keeps it alive after the loader is
    // released below; the caller owns the result, or gets nullptr when decoding fails.
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    // The loader is closed even after a failed write before it is released.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

MainWindow::MainWindow(const config::Context& context, bool automation, const CompositingRequest& compositing,
                       Hooks hooks)
    : context_(context), label_(context.window.label), hooks_(std::move(hooks)), call_key_(bridge::new_call_key()) {
  create_web_view(automation, compositing);
  create_window();
}

MainWindow::~MainWindow() {
  // Destroying the toplevel also destroys the web view it contains.
  if (window_) gtk_widget_destroy(window_);
}

void MainWindow::create_web_view(bool automation, const CompositingRequest& compositing) {
  WebKitWebContext* web_context = application_web_context(context_);
  if (automation) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();

  // The bridge: the page posts calls to one message handler and gets one reply each.
  WebKitUserScript* bridge_script = webkit_user_script_new(
      bridge::page_bridge_script(call_key_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  // Injected only into the top frame and at document start, so the bridge and its key exist before
  // any page script runs and frames never receive the key.
  webkit_user_content_manager_add_script(content, bridge_script);
  webkit_user_script_unref(bridge_script);
  // The detailed signal name limits the handler to messages posted under the bridge's handler
  // name; it is connected before that handler is registered.
  const std::string signal = std::string("script-message-with-reply-received::") +
                             bridge::message_handler_name;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(&MainWindow::on_script_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, bridge::message_handler_name, nullptr);
  // Development builds may point the interface at another local service (tests start one on a
  // free port); release builds always use the built-in origin.
  const char* api_origin_override = context_.development ? std::getenv("QUORVEL_API_ORIGIN") : nullptr;
  if (api_origin_override && *api_origin_override) {
    // The value is written as a JSON string literal, so quotes and backslashes in it are escaped,
    // and Object.freeze keeps the page from reassigning apiOrigin.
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
  // The view holds its own reference to the content manager, so this one is dropped.
  g_object_unref(content);
  if (automation) {
    // The automation handler gets the view itself as data, to pass on to
    // hand_web_view_to_automation.
    g_signal_connect(web_context, "automation-started", G_CALLBACK(automation_started), web_view_);
  }

  WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, context_.development);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, context_.development);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Compositing is chosen after the view exists but before create_window starts the load.
  choose_compositing(compositing);

  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(&MainWindow::decide_policy), this);
  if (!context_.development) {
    g_signal_connect(web_view_, "context-menu", G_CALLBACK(suppress_context_menu), nullptr);
  }
}

// Runs before the page loads, so the first frame is already drawn the chosen way. The
// renderer is only queried when nothing forces the choice.
void MainWindow::choose_compositing(const CompositingRequest& compositing) {
  std::optional<std::string> renderer;
  if (compositing.choice == CompositingChoice::automatic) {
    // Querying needs the view's display; a failed query leaves renderer empty, and
    // decide_compositing receives it that way.
    renderer = query_gl_renderer(gtk_widget_get_display(GTK_WIDGET(web_view_)));
  }
  const CompositingDecision decision = decide_compositing(renderer, compositing.choice);
  WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
  set_accelerated_compositing(settings, decision.accelerated);
  // The setting is read back so the log reports what WebKit applied, not only what was requested.
  const bool applied = accelerated_compositing(settings);
  const std::string renderer_text =
      renderer ? *renderer
               : (compositing.choice == CompositingChoice::automatic ? "unavailable" : "not queried");
  // With a source named, a reason R reads as "R by" followed by the source; an empty source leaves
  // the reason alone.
  const std::string why = compositing.source.empty() ? decision.reason : decision.reason + " by " + compositing.source;
  std::fprintf(stderr, "quorvel: accelerated compositing %s (%s; GL renderer: %s)\n", applied ? "on" : "off",
               why.c_str(), renderer_text.c_str());
}

void MainWindow::create_window() {
  const auto& cfg = context_.window;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), cfg.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), cfg.width, cfg.height);
  GdkGeometry geometry{};
  geometry.min_width = cfg.min_width;
  geometry.min_height = cfg.min_height;
  // Only the minimum size is hinted; the null widget applies the hints to the window itself.
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_decorated(GTK_WINDOW(window_), cfg.decorations);
  gtk_window_set_resizable(GTK_WINDOW(window_), cfg.resizable);
  gtk_window_set_role(GTK_WINDOW(window_), cfg.label.c_str());

  if (GdkPixbuf* icon = pixbuf_from_png(context_.window_icon_png)) {
    gtk_window_set_icon(GTK_WINDOW(window_), icon);
    // Also set as the default icon so later windows without their own, such as dialogs, share it;
    // both calls keep their own reference, so the local one is dropped.
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }

  // A close from the desktop only hides the window; close() sends its requests through this same
  // handler.
  g_signal_connect(window_, "delete-event", G_CALLBACK(hide_instead_of_close), nullptr);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&MainWindow::on_window_state), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&MainWindow::on_configure), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(&MainWindow::on_focus_change), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(&MainWindow::on_focus_change), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));

  // Set before the load starts so decide_policy recognises this navigation as the host's own and
  // lets it through once.
  host_load_pending_ = true;
  webkit_web_view_load_uri(web_view_, start_uri().c_str());
  // A window that starts hidden still loads its page.
  if (cfg.visible) gtk_widget_show_all(window_);
}

bool MainWindow::hide() {
  // Each window action returns false only when there is no toplevel to act on.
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
  // Presenting raises and activates the window; focus then goes to the web view so keyboard input
  // reaches the page.
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
  return true;
}

bool MainWindow::minimize() {
  if (!window_) return false;
  gtk_window_iconify(GTK_WINDOW(window_));
  return true;
}

bool MainWindow::toggle_maximize() {
  if (!window_) return false;
  if (is_maximized()) {
    gtk_window_unmaximize(GTK_WINDOW(window_));
  } else {
    gtk_window_maximize(GTK_WINDOW(window_));
  }
  return true;
}

bool MainWindow::start_dragging() {
  // Dragging needs a realized window and the seat's pointer; without either it returns false.
  if (!window_ || !gtk_widget_get_realized(window_)) return false;
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  gint x = 0;
  gint y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // The pointer position is in root coordinates, which begin_move_drag expects, and button 1 with
  // the current event time starts the move as a primary-button drag.
  gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, gtk_get_current_event_time());
  return true;
}

bool MainWindow::close() {
  if (!window_) return false;
  // Goes through the same close handler as the desktop's own close requests: the window hides.
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  // Freeing the event releases its window, so the window is referenced first; send_event marks the
  // event as synthetic.
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_)));
  event->any.send_event = TRUE;
  // Dispatching through GTK reaches hide_instead_of_close just as a desktop close request would.
  gtk_main_do_event(event);
  gdk_event_free(event);
  return true;
}

bool MainWindow::is_visible() const { return window_ && gtk_widget_get_visible(window_); }

bool MainWindow::is_focused() const {
  return window_ && gtk_window_is_active(GTK_WINDOW(window_));
}

bool MainWindow::is_minimized() const {
  // Read from the state cached by on_window_state, so it is false until the first state event
  // arrives and needs no window check.
  return (window_state_ & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

bool MainWindow::is_maximized() const {
  return window_ && gtk_window_is_maximized(GTK_WINDOW(window_));
}

void MainWindow::run_script(const std::string& script) {
  if (!web_view_) return;
  // Fire and forget: no callback is given, so the result and any error are discarded.
  webkit_web_view_evaluate_javascript(web_view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  // Stores the whole new state for is_minimized; returning FALSE lets other handlers run.
  static_cast<MainWindow*>(data)->window_state_ = event->new_window_state;
  return FALSE;
}

gboolean MainWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  // Configure events also arrive for moves, so only a size change emits. Example: moving an
  // 800x600 window emits nothing, resizing it to 1024x600 emits once; the stored size starts at
  // 0x0, so the first event with a nonzero size emits.
  if (event->width != self->last_width_ || event->height != self->last_height_) {
    self->last_width_ = event->width;
    self->last_height_ = event->height;
    if (self->hooks_.emit) {
      self->hooks_.emit("window://resized", {{"width", event->width}, {"height", event->height}});
    }
  }
  return FALSE;
}

gboolean MainWindow::on_focus_change(GtkWidget*, GdkEventFocus* event, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  // in is nonzero when focus is gained, so focused is true then.
  if (self->hooks_.emit) self->hooks_.emit("window://focus-changed", {{"focused", event->in != 0}});
  return FALSE;
}

namespace {

std::string js_string(JSCValue* value) {
  // Null and non-string values both give an empty string.
  if (!value || !jsc_value_is_string(value)) return {};
  char* text = jsc_value_to_string(value);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// Byte arguments were staged through the application scheme (the message channel carries
// typed arrays as objects of numbered properties, which costs seconds for a large file); the
// call names their tokens. An unknown token is an argument error, not an empty file.
bool read_binary_arguments(JSCValue* binary, bridge::Invocation& call, std::string& error) {
  // A missing or non-object binary field means the call has no byte arguments, which is not an
  // error.
  if (!binary || !jsc_value_is_object(binary)) return true;
  gchar** names = jsc_value_object_enumerate_properties(binary);
  if (!names) return true;
  bool ok = true;
  // The loop stops at the first bad argument, and the error names that property.
  for (gchar** name = names; *name && ok; ++name) {
    JSCValue* item = jsc_value_object_get_property(binary, *name);
    // A non-string value or a token the store does not return gives nullopt and fails the call.
    auto decoded = item && jsc_value_is_string(item) ? bridge::staged_bytes().take(js_string(item)) : std::nullopt;
    if (decoded) {
      call.binary[*name] = std::move(*decoded);
    } else {
      error = std::string("argument `") + *name + "` must be bytes";
      ok = false;
    }
    if (item) g_object_unref(item);
  }
  g_strfreev(names);
  return ok;
}

}  // namespace

gboolean MainWindow::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                       WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  // Only the application's own top-level document may call the host. The handler is visible
  // in every frame, so the call must also carry the key only the top document's bridge holds.
  const char* page = webkit_web_view_get_uri(self->web_view_);
  // The view's current address, not anything in the message, decides whether the application page
  // is showing.
  const bool application_page = page && is_application_uri(page);
  JSCValue* key = jsc_value_is_object(message) ? jsc_value_object_get_property(message, "key") : nullptr;
  // A missing or non-string key reaches call_key_matches as an empty string.
  const bool keyed = bridge::call_key_matches(self->call_key_, js_string(key));
  g_clear_object(&key);
  if (!application_page || !keyed) {
    // Only the first refusal is logged, so a page posting repeatedly cannot flood stderr.
    if (!self->refused_call_logged_) {
      self->refused_call_logged_ = true;
      std::fprintf(stderr,
                   "quorvel: refused a host call from outside the application's top-level document "
                   "(a frame, or a script posting to the handler itself); further refusals are not logged\n");
    }
    webkit_script_message_reply_return_error_message(reply, "calls are accepted only from the application page");
    // Returning TRUE tells WebKit this handler has answered the reply.
    return TRUE;
  }

  bridge::Invocation call;
  call.window_label = self->label_;
  JSCValue* command = jsc_value_object_get_property(message, "command");
  JSCValue* args = jsc_value_object_get_property(message, "args");
  JSCValue* binary = jsc_value_object_get_property(message, "binary");
  call.command = js_string(command);
  const std::string args_text = js_string(args);
  std::string binary_error;
  // Byte arguments are read before the command is checked, so a bad byte argument is reported even
  // for a call naming no command.
  const bool binary_ok = read_binary_arguments(binary, call, binary_error);
  g_clear_object(&command);
  g_clear_object(&args);
  g_clear_object(&binary);
  if (!binary_ok) {
    webkit_script_message_reply_return_error_message(reply, binary_error.c_str());
    return TRUE;
  }

  if (call.command.empty()) {
    webkit_script_message_reply_return_error_message(reply, "a call must name a command");
    return TRUE;
  }
  // An empty args string stands for {}; parsing without exceptions marks bad JSON as discarded.
  // Example: "[1]" parses but is refused because it is not an object.
  call.args = bridge::Json::parse(args_text.empty() ? "{}" : args_text, nullptr, false);
  if (call.args.is_discarded() || !call.args.is_object()) {
    webkit_script_message_reply_return_error_message(reply, "the arguments must be a JSON object");
    return TRUE;
  }
  if (!self->hooks_.on_call) {
    webkit_script_message_reply_return_error_message(reply, "the host is not ready for calls");
    return TRUE;
  }

  // The answer may come from a worker thread; it is sent to the page on the main thread.
  webkit_script_message_reply_ref(reply);
  // The reply, referenced just above, and the JS context are both held until the posted task
  // answers, since the answer can come after this handler returns.
  JSCContext* js_context = jsc_value_get_context(message);
  g_object_ref(js_context);
  // post is copied into the responder so answering does not reach back into the window object.
  auto post = self->hooks_.post;
  self->hooks_.on_call(std::move(call), [post, reply, js_context](bridge::Outcome outcome) {
    post([reply, js_context, outcome = std::move(outcome)] {
      if (outcome.ok) {
        // The value goes back as one JSON text string; invalid UTF-8 in its strings is replaced
        // instead of throwing.
        const std::string text = outcome.value.dump(-1, ' ', false, bridge::Json::error_handler_t::replace);
        JSCValue* value = jsc_value_new_string(js_context, text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
      } else {
        webkit_script_message_reply_return_error_message(reply, outcome.error.c_str());
      }
      // The held references are released only after the reply is sent, in either branch.
      webkit_script_message_reply_unref(reply);
      g_object_unref(js_context);
    });
  });
  // TRUE tells WebKit the reply will be answered, here asynchronously.
  return TRUE;
}

}  // namespace quorvel::platform::gtk
