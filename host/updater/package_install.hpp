#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>

#include "platform/elevated_runner.hpp"

namespace quorvel::updater {

class InstallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the running application is installed: its folder (the "bundle" an update replaces as
// a whole) and the executable inside it.
struct InstallLocation {
  std::filesystem::path app_dir;
  std::filesystem::path executable;  // relative to app_dir

  std::filesystem::path executable_path() const { return app_dir / executable; }
};

// The folder that holds the running executable.
InstallLocation current_install_location();

// Unpacks a gzip-compressed tar archive into `destination` (an existing, empty folder).
// Refuses, before writing them, entries with absolute paths or ".." components, links that
// point outside the folder, entries written through a link of the package, and anything but
// files, folders and links; once unpacked, refuses links that lead outside through a chain of
// the package's own links. Throws InstallError.
void extract_package(std::span<const std::uint8_t> archive, const std::filesystem::path& destination);

// Unpacks the package into a temporary folder beside the application folder and swaps it in
// with one rename; the previous folder is then removed. The archive holds the application
// folder's contents, either at its root or inside one top-level folder, and must contain the
// executable; no link in it may lead outside that folder. When the user cannot write the
// install folder, the swap is done through `elevated` (an administrator's approval). Any
// failure leaves the installed folder as it was.
// Throws InstallError.
void install_package(std::span<const std::uint8_t> archive, const InstallLocation& location,
                     platform::ElevatedRunner* elevated);

// The same installation for a folder the user cannot write: the package is unpacked into the
// user's temporary folder and the copy and swap run with an administrator's rights. Throws
// InstallError.
void install_with_elevation(std::span<const std::uint8_t> archive, const InstallLocation& location,
                            platform::ElevatedRunner& elevated);

}  // namespace quorvel::updater
