/*
 * Shows the tray icon as an application indicator. build writes the embedded PNG into a new folder
 * under the user runtime directory for this run and creates the indicator pointing at that folder.
 * It then turns the spec's menu entries into GTK menu widgets. Entries with an id are remembered,
 * so that set_enabled and set_checked can find them later. Their activate handlers are also kept,
 * so that a change made by the host can be silenced. The destructor releases the indicator and
 * deletes the icon file and its folder.
 */
#include "platform/gtk/ayatana_tray.hpp"

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <fstream>

namespace quorvel::platform::gtk {

struct AyatanaTray::Impl {
  TrayIconSpec spec;
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  // Holds only entries with a non-empty id. A later entry with the same id replaces the earlier
  // one here, but both widgets stay in the menu.
  std::map<std::string, GtkWidget*> items;
  // Activate handler ids, kept so that set_checked can block them. Submenu headers get no handler
  // and so have no entry here.
  std::map<GtkWidget*, gulong> handlers;
  std::string icon_dir;

  // Reads the id back from the widget's data, so one callback serves every item.
  static void on_activate(GtkMenuItem* item, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "quorvel-id"));
    if (id && self->spec.on_menu_item) self->spec.on_menu_item(id);
  }

  // Recursive: submenu children are built by this same method, so ids anywhere in the tree reach
  // `items`. A separator returns before sensitivity and id are applied.
  GtkWidget* build_entry(const TrayMenuEntry& entry) {
    GtkWidget* widget = nullptr;
    switch (entry.kind) {
      case TrayMenuEntry::Kind::separator:
        return gtk_separator_menu_item_new();
      case TrayMenuEntry::Kind::check_item:
        widget = gtk_check_menu_item_new_with_label(entry.text.c_str());
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), entry.checked);
        break;
      case TrayMenuEntry::Kind::submenu: {
        widget = gtk_menu_item_new_with_label(entry.text.c_str());
        GtkWidget* submenu = gtk_menu_new();
        for (const auto& child : entry.children) {
          gtk_menu_shell_append(GTK_MENU_SHELL(submenu), build_entry(child));
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
        break;
      }
      case TrayMenuEntry::Kind::item:
        widget = gtk_menu_item_new_with_label(entry.text.c_str());
        break;
    }
    gtk_widget_set_sensitive(widget, entry.enabled);
    if (!entry.id.empty()) {
      // The copied id is freed with g_free when the widget is destroyed, so it does not depend on
      // the lifetime of `entry`.
      g_object_set_data_full(G_OBJECT(widget), "quorvel-id", g_strdup(entry.id.c_str()), g_free);
      items[entry.id] = widget;
      if (entry.kind != TrayMenuEntry::Kind::submenu) {
        handlers[widget] = g_signal_connect(widget, "activate", G_CALLBACK(&Impl::on_activate), this);
      }
    }
    return widget;
  }
};

AyatanaTray::AyatanaTray() : impl_(std::make_unique<Impl>()) {}

AyatanaTray::~AyatanaTray() {
  if (impl_->indicator) g_object_unref(impl_->indicator);
  if (!impl_->icon_dir.empty()) {
    const std::string icon = impl_->icon_dir + "/quorvel-tray.png";
    // The file goes first because g_rmdir only removes an empty directory.
    g_unlink(icon.c_str());
    g_rmdir(impl_->icon_dir.c_str());
  }
}

std::string AyatanaTray::build(TrayIconSpec spec) {
  impl_->spec = std::move(spec);
  // The indicator takes its image from an icon theme folder, so the embedded icon is written
  // to a private folder of this run.
  char* dir = g_build_filename(g_get_user_runtime_dir(), "quorvel-tray-XXXXXX", nullptr);
  // g_mkdtemp replaces the XXXXXX in place and returns the same buffer. `made` is therefore copied
  // into icon_dir before `dir` is freed.
  char* made = g_mkdtemp(dir);
  if (!made) {
    g_free(dir);
    return "cannot create the tray icon folder";
  }
  impl_->icon_dir = made;
  g_free(dir);
  {
    std::ofstream out(impl_->icon_dir + "/quorvel-tray.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(impl_->spec.icon_png.data()),
              static_cast<std::streamsize>(impl_->spec.icon_png.size()));
    if (!out) return "cannot write the tray icon";
  }

  // The icon name "quorvel-tray" is the file name written above without its extension, and it is
  // looked up in icon_dir. The indicator id is the spec id with a prefix.
  impl_->indicator = app_indicator_new_with_path(
      ("quorvel-" + impl_->spec.id).c_str(), "quorvel-tray", APP_INDICATOR_CATEGORY_COMMUNICATIONS,
      impl_->icon_dir.c_str());
  if (!impl_->indicator) return "cannot create the tray icon";
  app_indicator_set_title(impl_->indicator, impl_->spec.tooltip.c_str());

  impl_->menu = gtk_menu_new();
  for (const auto& entry : impl_->spec.menu) {
    gtk_menu_shell_append(GTK_MENU_SHELL(impl_->menu), impl_->build_entry(entry));
  }
  // New menu widgets are hidden. show_all makes every item, including submenu contents, visible
  // before the menu is handed to the indicator.
  gtk_widget_show_all(impl_->menu);
  app_indicator_set_menu(impl_->indicator, GTK_MENU(impl_->menu));
  app_indicator_set_status(impl_->indicator, APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

bool AyatanaTray::set_enabled(const std::string& id, bool enabled) {
  const auto found = impl_->items.find(id);
  if (found == impl_->items.end()) return false;
  gtk_widget_set_sensitive(found->second, enabled);
  return true;
}

bool AyatanaTray::set_checked(const std::string& id, bool checked) {
  const auto found = impl_->items.find(id);
  // Only check items hold a state, so ids of plain items and submenus give false.
  if (found == impl_->items.end() || !GTK_IS_CHECK_MENU_ITEM(found->second)) return false;
  // A change made by the host is not a choice of the user: keep the handler quiet.
  const auto handler = impl_->handlers.find(found->second);
  if (handler != impl_->handlers.end()) g_signal_handler_block(found->second, handler->second);
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(found->second), checked);
  if (handler != impl_->handlers.end()) g_signal_handler_unblock(found->second, handler->second);
  return true;
}

}  // namespace quorvel::platform::gtk
