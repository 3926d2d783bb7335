/*
 * Writes, checks and removes an XDG autostart desktop entry in the user's configuration folder.
 * configure only stores the name and arguments that a later enable writes. enable writes a
 * temporary file and renames it over the entry. is_enabled only checks whether a regular file is
 * at the path.
 */
#include "platform/xdg/xdg_autostart.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace quorvel::platform::xdg {

// XDG_CONFIG_HOME is used only when it is an absolute path; an empty or relative value falls back
// to ~/.config. Throws when HOME is unset or empty.
std::filesystem::path config_home() {
  const char* configured = std::getenv("XDG_CONFIG_HOME");
  if (configured && *configured == '/') return configured;
  const char* home = std::getenv("HOME");
  if (!home || !*home) throw std::runtime_error("no home folder to keep the autostart entry in");
  return std::filesystem::path(home) / ".config";
}

XdgAutostart::XdgAutostart(std::string entry_name, std::filesystem::path executable)
    : entry_name_(std::move(entry_name)), executable_(std::move(executable)) {}

void XdgAutostart::configure(const std::string& application_name, const std::vector<std::string>& arguments) {
  application_name_ = application_name;
  arguments_ = arguments;
}

std::filesystem::path XdgAutostart::entry_path() const {
  return config_home() / "autostart" / (entry_name_ + ".desktop");
}

// Examples: "/a b/q" has a space, so it becomes "\"/a b/q\"". "/a$b" becomes "\"/a\\$b\"". "100%"
// needs no quotes and becomes "100%%". An empty argument becomes "\"\"" so it still counts as an
// argument.
std::string XdgAutostart::quote_exec_argument(const std::string& argument) {
  // A literal % is written %% (field codes); reserved characters force quoting, and inside
  // quotes ", `, $ and \ are escaped.
  const bool needs_quotes =
      argument.empty() || argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
  if (!needs_quotes) {
    std::string plain;
    for (char c : argument) {
      if (c == '%') plain += '%';
      plain += c;
    }
    return plain;
  }
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// A failure to check, such as a missing folder, counts as not enabled rather than throwing.
bool XdgAutostart::is_enabled() {
  std::error_code error;
  return std::filesystem::is_regular_file(entry_path(), error);
}

void XdgAutostart::enable() {
  const auto path = entry_path();
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) throw std::runtime_error("cannot create the autostart folder: " + error.message());
  std::string exec = quote_exec_argument(executable_.string());
  for (const auto& argument : arguments_) exec += " " + quote_exec_argument(argument);
  // Writing beside the entry and renaming replaces any existing entry in one step, so a reader
  // sees the old file or the new one, never a partial one.
  const auto temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << application_name_ << "\n"
        << "Exec=" << exec << "\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    out.close();
    if (!out) throw std::runtime_error("cannot write the autostart entry");
  }
  std::filesystem::rename(temporary, path, error);
  if (error) throw std::runtime_error("cannot write the autostart entry: " + error.message());
}

// Removing a file that is not there sets no error, so disabling twice does not throw.
void XdgAutostart::disable() {
  std::error_code error;
  std::filesystem::remove(entry_path(), error);
  if (error) throw std::runtime_error("cannot remove the autostart entry: " + error.message());
}

}  // namespace quorvel::platform::xdg
