/*
 * Pins the host configuration outputs: the exact content security policy text for both profiles,
 * the command allow-list for the main window, and the settings carried by the built context.
 * Policies are compared as whole strings, so any change in directive order, spacing or source list
 * fails the test. The context test reads the expected version from the package manifest at test
 * time, so the context and the manifest must stay in step.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "config/access_rights.hpp"
#include "config/app_config.hpp"
#include "config/csp.hpp"

namespace quorvel::config {
namespace {

// The domain argument appears both bare and as a wildcard subdomain in the img, media, font and
// connect sources. Its wss forms appear only in connect-src.
TEST(ContentSecurityPolicy, ProductionPolicyIsExact) {
  EXPECT_EQ(content_security_policy(CspProfile::production, "quorvel.app"),
            "default-src 'self' asset: data: blob:; "
            "base-uri 'self'; "
            "form-action 'self'; "
            "object-src 'none'; "
            "frame-ancestors 'none'; "
            "img-src 'self' asset: data: blob: https://quorvel.app https://*.quorvel.app; "
            "media-src 'self' asset: data: blob: https://quorvel.app https://*.quorvel.app; "
            "font-src 'self' data: https://quorvel.app https://*.quorvel.app; "
            "style-src 'self' 'unsafe-inline'; "
            "script-src 'self' 'wasm-unsafe-eval'; "
            "worker-src 'self' blob:; "
            "connect-src 'self' ipc: http://ipc.localhost https://ipc.localhost "
            "https://quorvel.app https://*.quorvel.app wss://quorvel.app wss://*.quorvel.app");
}

// Development differs from production in three places. The loopback list is appended to img,
// media, font and connect sources. 'unsafe-eval' is added to script-src. ws/wss loopback sources
// are added at the end of connect-src. Every other directive is identical.
TEST(ContentSecurityPolicy, DevelopmentPolicyAddsLoopbackAndEval) {
  const std::string loop =
      " http://localhost:* http://127.0.0.1:* https://localhost:* https://127.0.0.1:*";
  EXPECT_EQ(content_security_policy(CspProfile::development, "quorvel.app"),
            "default-src 'self' asset: data: blob:; "
            "base-uri 'self'; "
            "form-action 'self'; "
            "object-src 'none'; "
            "frame-ancestors 'none'; "
            "img-src 'self' asset: data: blob: https://quorvel.app https://*.quorvel.app" + loop + "; "
            "media-src 'self' asset: data: blob: https://quorvel.app https://*.quorvel.app" + loop + "; "
            "font-src 'self' data: https://quorvel.app https://*.quorvel.app" + loop + "; "
            "style-src 'self' 'unsafe-inline'; "
            "script-src 'self' 'wasm-unsafe-eval' 'unsafe-eval'; "
            "worker-src 'self' blob:; "
            "connect-src 'self' ipc: http://ipc.localhost https://ipc.localhost "
            "https://quorvel.app https://*.quorvel.app wss://quorvel.app wss://*.quorvel.app" + loop +
            " ws://localhost:* ws://127.0.0.1:* wss://localhost:* wss://127.0.0.1:*");
}

// Rights depend on both window label and command. Within one plugin some commands are allowed and
// others are not (set_title is denied while start_dragging is allowed). Unknown and empty commands
// are denied. The label "other" is refused even commands that "main" may use.
TEST(AccessRights, MainWindowTable) {
  const auto rights = default_access_rights();
  const std::pair<const char*, bool> cases[] = {
      {"plugin:window|start_dragging", true},
      {"plugin:window|toggle_maximize", true},
      {"plugin:window|is_focused", true},
      {"plugin:window|set_title", false},
      {"plugin:window|set_size", false},
      {"plugin:notification|notify", true},
      {"plugin:deep-link|get_current", true},
      {"plugin:deep-link|register", false},
      {"plugin:autostart|enable", true},
      {"plugin:global-shortcut|register", true},
      {"plugin:global-shortcut|unregister_all", false},
      {"plugin:updater|check", false},
      {"plugin:event|listen", true},
      {"plugin:shell|open", false},
      {"sync_tray_menu_state", true},
      {"open_external_url", true},
      {"not_a_command", false},
      {"", false},
  };
  for (const auto& [command, allowed] : cases) {
    EXPECT_EQ(rights.allows("main", command), allowed) << command;
  }
  EXPECT_FALSE(rights.allows("other", "plugin:window|start_dragging"));
  EXPECT_FALSE(rights.allows("other", "sync_tray_menu_state"));
}

TEST(Context, CarriesTheApplicationSettings) {
  const Context context = build_context();
  EXPECT_EQ(context.identity.product_name, "Quorvel");
  // The manifest file named by QUORVEL_PACKAGE_JSON is parsed on every run, and the context's
  // version must equal its "version" field.
  EXPECT_EQ(context.identity.version, nlohmann::json::parse(std::ifstream(QUORVEL_PACKAGE_JSON)).at("version").get<std::string>());
  EXPECT_EQ(context.identity.identifier, "com.pelk.quorvel.beta");
  EXPECT_EQ(context.window.label, "main");
  EXPECT_EQ(context.window.title, "Quorvel");
  EXPECT_EQ(context.window.width, 1280);
  EXPECT_EQ(context.window.height, 800);
  EXPECT_EQ(context.window.min_width, 900);
  EXPECT_EQ(context.window.min_height, 600);
  EXPECT_FALSE(context.window.decorations);
  EXPECT_TRUE(context.window.visible);
  EXPECT_EQ(context.deep_link_schemes, std::vector<std::string>{"quorvel"});
  // Exactly one endpoint is expected; ASSERT stops the test before [0] is indexed if the list is
  // empty.
  ASSERT_EQ(context.updater.endpoints.size(), 1u);
  EXPECT_TRUE(context.updater.endpoints[0].ends_with("/downloads/desktop/latest.json"));
  EXPECT_EQ(context.updater.windows_install_mode, "passive");
  EXPECT_FALSE(context.window_icon_png.empty());
  // PNG data starts with byte 0x89 followed by "PNG", so 'P' at index 1 is a cheap check that the
  // embedded icon bytes are PNG.
  EXPECT_EQ(context.window_icon_png[1], 'P');  // PNG signature
}

}  // namespace
}  // namespace quorvel::config
