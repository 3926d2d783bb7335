/*
 * Asks the user for a save path, from any thread. On the thread that owns the default main
 * context, the native dialog runs in a nested loop. From any other thread, a heap Request holding
 * a promise is sent to the main context. The dialog is shown there and answered from its response
 * callback, while the caller blocks on the future.
 */
#include "platform/gtk/gtk_save_dialog.hpp"

#include <gtk/gtk.h>

#include <future>
#include <memory>
#include <stdexcept>

namespace quorvel::platform::gtk {
namespace {

using Answer = std::optional<std::filesystem::path>;

// Owned by show_on_main when the dialog cannot be created, and by on_response otherwise.
struct Request {
  std::string suggested_name;
  std::promise<Answer> answer;
};

GtkFileChooserNative* create_dialog(const std::string& suggested_name) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  if (dialog == nullptr) return nullptr;
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_current_name(chooser, suggested_name.c_str());
  // The desktop's save dialogs ask before replacing a file; so does this one.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  return dialog;
}

Answer chosen_path(GtkFileChooserNative* dialog, gint response) {
  // Cancel, close or any response other than accept gives nullopt. So does a choice that has no
  // local file name.
  if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
  gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
  if (name == nullptr) return std::nullopt;
  std::filesystem::path path(name);
  g_free(name);
  return path;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes ownership so that the Request is freed once the promise is fulfilled. The dialog's
  // creation reference is dropped here as well.
  std::unique_ptr<Request> request(static_cast<Request*>(data));
  request->answer.set_value(chosen_path(GTK_FILE_CHOOSER_NATIVE(dialog), response));
  g_object_unref(dialog);
}

gboolean show_on_main(gpointer data) {
  auto* request = static_cast<Request*>(data);
  GtkFileChooserNative* dialog = create_dialog(request->suggested_name);
  if (dialog == nullptr) {
    request->answer.set_exception(std::make_exception_ptr(std::runtime_error("cannot create the save dialog")));
    delete request;
    return G_SOURCE_REMOVE;
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return G_SOURCE_REMOVE;
}

}  // namespace

std::optional<std::filesystem::path> GtkSaveDialog::ask(const std::string& suggested_name) {
  if (g_main_context_is_owner(g_main_context_default())) {
    // Already on the main thread: a nested run keeps the interface responsive.
    GtkFileChooserNative* dialog = create_dialog(suggested_name);
    if (dialog == nullptr) throw std::runtime_error("cannot create the save dialog");
    const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog));
    Answer answer = chosen_path(dialog, response);
    g_object_unref(dialog);
    return answer;
  }
  auto request = std::make_unique<Request>();
  request->suggested_name = suggested_name;
  auto answer = request->answer.get_future();
  // release hands the Request to show_on_main. answer.get blocks until a value is set, and
  // rethrows the runtime_error if creating the dialog failed.
  g_main_context_invoke(nullptr, &show_on_main, request.release());
  return answer.get();
}

}  // namespace quorvel::platform::gtk
