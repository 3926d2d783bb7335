#pragma once
#include "platform/save_dialog.hpp"

namespace quorvel::platform::gtk {

// GtkFileChooserNative in save mode (the portal's dialog where one runs). Called from a
// blocking-pool thread, it shows the dialog on the GTK main thread and waits for the answer.
class GtkSaveDialog : public SaveDialog {
 public:
  std::optional<std::filesystem::path> ask(const std::string& suggested_name) override;
};

}  // namespace quorvel::platform::gtk
