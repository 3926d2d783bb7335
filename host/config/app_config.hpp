#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "config/access_rights.hpp"
#include "config/assets.hpp"
#include "config/csp.hpp"

namespace quorvel::config {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<std::string> icons;
};

struct WindowConfig {
  std::string label;
  std::string content;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool decorations = false;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool transparent = false;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;
  std::string windows_install_mode;
};

// Everything the host knows at build time, built once at start-up.
struct Context {
  Identity identity;
  WindowConfig window;
  std::vector<std::string> deep_link_schemes;
  UpdaterConfig updater;
  CspProfile csp_profile = CspProfile::production;
  std::string content_security_policy;
  std::string api_origin;
  AccessRights access_rights{{}};
  const AssetTable* assets = nullptr;
  std::span<const std::uint8_t> window_icon_png;
  bool development = false;
};

// The scheme the web view loads the embedded interface from; its origin is the page's 'self'.
inline constexpr const char* app_scheme = "quorvel-app";
inline constexpr const char* app_origin = "quorvel-app://localhost";

// Throws std::runtime_error when the build left something out (no index.html, no icon).
Context build_context();

// The application's default window icon (PNG bytes), embedded at build time.
std::span<const std::uint8_t> embedded_window_icon();

}  // namespace quorvel::config
