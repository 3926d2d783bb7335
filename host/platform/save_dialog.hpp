#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace quorvel::platform {

// The desktop's own save-file dialog. `ask` blocks its caller until the user answers, so it is
// called from the blocking pool, never from the main thread's event loop.
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  // Shows the dialog with `suggested_name` filled in (no title, starting folder, type filter or
  // parent window). Returns the chosen path, or nothing when the user cancelled. Throws
  // std::runtime_error when the dialog cannot be shown.
  virtual std::optional<std::filesystem::path> ask(const std::string& suggested_name) = 0;
};

}  // namespace quorvel::platform
