/*
 * Assembles the start-up Context from fixed identity and window values and the build settings. The
 * build's development flag chooses between the development and production content-security
 * policies. It then checks the embedded interface: the asset table must hold /index.html and the
 * window icon must be non-empty, otherwise build_context throws instead of returning.
 */
#include "config/app_config.hpp"

#include <stdexcept>

#include "config/build_settings.hpp"

namespace quorvel::config {

Context build_context() {
  Context context;
  context.identity = {
      .product_name = "Quorvel",
      .version = build::version,
      .identifier = "com.pelk.quorvel.beta",
      .icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                "icons/icon.ico"},
  };
  context.window = {
      .label = "main",
      .content = "index.html",
      .title = "Quorvel",
      .width = 1280,
      .height = 800,
      .min_width = 900,
      .min_height = 600,
  };
  context.deep_link_schemes = {"quorvel"};
  context.updater = {
      .endpoints = {build::update_endpoint},
      .pubkey = build::update_public_key,
      .windows_install_mode = "passive",
  };
  context.development = build::development;
  context.csp_profile = build::development ? CspProfile::development : CspProfile::production;
  // Built from the same flag as csp_profile, so the stored policy text and profile agree; the
  // service domain supplies its https and wss sources.
  context.content_security_policy =
      content_security_policy(context.csp_profile, build::service_domain);
  context.api_origin = build::api_origin;
  context.access_rights = default_access_rights();

  context.assets = &embedded_assets();
  // The key has the leading slash that table keys carry. AssetTable::serve falls back to this same
  // entry, so without it every unmatched request would throw.
  if (!context.assets->find("/index.html")) {
    throw std::runtime_error("the embedded interface has no index.html");
  }
  context.window_icon_png = embedded_window_icon();
  if (context.window_icon_png.empty()) {
    throw std::runtime_error("the application has no default window icon");
  }
  return context;
}

}  // namespace quorvel::config
