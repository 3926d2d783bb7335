/*
 * Tests XdgAutostart against a temporary folder set as XDG_CONFIG_HOME. It covers the enable,
 * check and disable cycle, and the quoting of Exec arguments.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/xdg/xdg_autostart.hpp"

namespace quorvel::platform::xdg {
namespace {

TEST(XdgAutostart, EnableWritesAnEntryRunningHiddenAndDisableRemovesIt) {
  // Named by process id so concurrent runs do not share a folder. It is cleared first in case a
  // run left one behind.
  const auto root = std::filesystem::temp_directory_path() / ("quorvel-autostart-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);

  XdgAutostart autostart("quorvel", "/opt/Quorvel App/quorvel");
  autostart.configure("Quorvel", {"--hidden"});
  EXPECT_FALSE(autostart.is_enabled());
  autostart.enable();
  EXPECT_TRUE(autostart.is_enabled());
  EXPECT_EQ(autostart.entry_path(), root / "autostart" / "quorvel.desktop");
  std::ifstream in(autostart.entry_path());
  std::stringstream text;
  text << in.rdbuf();
  // The executable path holds a space, so it is quoted; "--hidden" is not.
  EXPECT_NE(text.str().find("Exec=\"/opt/Quorvel App/quorvel\" --hidden\n"), std::string::npos) << text.str();
  // Enabling again rewrites the entry through the temporary file and rename without error.
  autostart.enable();  // idempotent
  autostart.disable();
  EXPECT_FALSE(autostart.is_enabled());
  autostart.disable();  // disabling twice is fine
  std::filesystem::remove_all(root);
}

// Arguments without reserved characters pass unquoted, a '$' is escaped inside quotes, a '%' is
// doubled, and an empty argument is kept as "".
TEST(XdgAutostart, ExecArgumentsAreQuotedOnlyWhenNeeded) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/quorvel", "/usr/bin/quorvel"},
      {"--hidden", "--hidden"},
      {"/a b/q", "\"/a b/q\""},
      {"/a$b", "\"/a\\$b\""},
      {"100%", "100%%"},
      {"", "\"\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(XdgAutostart::quote_exec_argument(in), out) << in;
}

}  // namespace
}  // namespace quorvel::platform::xdg
