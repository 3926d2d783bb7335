#include <gtest/gtest.h>

#include "bridge/command.hpp"
#include "fakes.hpp"
#include "tray/tray_menu.hpp"

namespace quorvel::tray {
namespace {

using Kind = platform::TrayMenuEntry::Kind;

class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(controller.setup(icon).has_value()); }

  const std::vector<std::uint8_t> icon = {0x89, 'P', 'N', 'G'};
  fakes::FakeApplication app;
  fakes::RecordingEvents events;
  TrayController controller{app.tray, app, events};
};

TEST_F(TrayTest, MenuIsBuiltAsListedWithItsInitialStates) {
  const auto& menu = app.tray.built.menu;
  ASSERT_EQ(menu.size(), 5u);
  EXPECT_EQ(app.tray.built.id, "main");
  EXPECT_EQ(app.tray.built.tooltip, "Quorvel");
  EXPECT_EQ(menu[0].id, "show");
  EXPECT_EQ(menu[0].text, "Quorvel'i Göster");
  EXPECT_EQ(menu[1].kind, Kind::submenu);
  EXPECT_EQ(menu[1].text, "Durum değiştir");
  const std::vector<std::pair<std::string, std::string>> presence = {
      {"presence_online", "Çevrim içi"}, {"presence_idle", "Dışarıda"},
      {"presence_dnd", "Meşgul"}, {"presence_offline", "Çevrim dışı"}};
  ASSERT_EQ(menu[1].children.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(menu[1].children[i].kind, Kind::check_item);
    EXPECT_EQ(menu[1].children[i].id, presence[i].first);
    EXPECT_EQ(menu[1].children[i].text, presence[i].second);
    EXPECT_TRUE(menu[1].children[i].enabled);
    EXPECT_EQ(menu[1].children[i].checked, i == 0);
  }
  EXPECT_EQ(menu[2].kind, Kind::separator);
  EXPECT_EQ(menu[3].id, "logout");
  EXPECT_EQ(menu[3].text, "Çıkış yap");
  EXPECT_FALSE(menu[3].enabled);
  EXPECT_EQ(menu[4].id, "quit");
  EXPECT_EQ(menu[4].text, "Uygulamayı kapat");
  EXPECT_TRUE(menu[4].enabled);
}

TEST_F(TrayTest, SyncMirrorsSignInAndPresence) {
  struct Case {
    bool signed_in;
    std::string presence;
    std::string checked;
  };
  const Case cases[] = {
      {true, "idle", "presence_idle"},
      {false, "dnd", "presence_dnd"},
      {true, "busy", "presence_online"},  // unknown values count as online
      {true, "", "presence_online"},
      {false, "offline", "presence_offline"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.presence);
    controller.sync(c.signed_in, c.presence);
    EXPECT_EQ(app.tray.entries["status_submenu"].enabled, c.signed_in);
    EXPECT_EQ(app.tray.entries["logout"].enabled, c.signed_in);
    EXPECT_TRUE(app.tray.entries["show"].enabled);
    EXPECT_TRUE(app.tray.entries["quit"].enabled);
    EXPECT_EQ(app.tray.checked(), std::vector<std::string>{c.checked});
  }
}

TEST_F(TrayTest, SyncFailureReportsTheFixedTextAndKeepsEarlierSteps) {
  app.tray.failing["logout"] = true;
  try {
    controller.sync(true, "idle");
    FAIL() << "expected a failure";
  } catch (const bridge::CommandError& e) {
    EXPECT_STREQ(e.what(), "Tray menüsü güncellenemedi.");
  }
  EXPECT_TRUE(app.tray.entries["status_submenu"].enabled);
  EXPECT_EQ(app.tray.checked(), std::vector<std::string>{"presence_online"});
}

TEST_F(TrayTest, PresenceItemChecksAtOnceAndTellsTheInterface) {
  controller.sync(true, "online");
  app.tray.click("presence_idle");
  EXPECT_EQ(app.tray.checked(), std::vector<std::string>{"presence_idle"});
  ASSERT_EQ(events.emitted.size(), 1u);
  EXPECT_EQ(events.emitted[0].first, "quorvel://tray-action");
  EXPECT_EQ(events.emitted[0].second, bridge::Json({{"kind", "setPresence"}, {"presence", "idle"}}));
  controller.sync(true, "idle");  // the interface syncs back
  EXPECT_EQ(app.tray.checked(), std::vector<std::string>{"presence_idle"});

  // A failed check mark still tells the interface, which stays the authority.
  app.tray.failing["presence_online"] = true;
  app.tray.click("presence_dnd");
  EXPECT_EQ(events.emitted.back().second, bridge::Json({{"kind", "setPresence"}, {"presence", "dnd"}}));
}

TEST_F(TrayTest, LogoutShowQuitAndUnknownItems) {
  app.tray.click("logout");
  ASSERT_EQ(events.emitted.size(), 1u);
  const auto& payload = events.emitted[0].second;
  EXPECT_EQ(payload, bridge::Json({{"kind", "logout"}, {"presence", nullptr}}));
  EXPECT_TRUE(payload.contains("presence"));
  EXPECT_FALSE(app.exit_status.has_value()) << "signing out does not quit";

  app.main.visible = false;
  app.tray.built.on_menu_item("show");
  EXPECT_EQ(app.main.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));

  app.tray.built.on_menu_item("something_else");
  EXPECT_EQ(events.emitted.size(), 1u);

  app.tray.built.on_menu_item("quit");
  EXPECT_EQ(app.exit_status, 0);
}

TEST_F(TrayTest, LeftClickTogglesTheWindow) {
  app.tray.built.on_left_click();
  EXPECT_FALSE(app.main.visible);
  app.tray.built.on_left_click();
  EXPECT_TRUE(app.main.visible);
  EXPECT_EQ(app.main.calls, (std::vector<std::string>{"hide", "unminimize", "show", "focus"}));
}

TEST(TraySetup, FailsWithoutIconOrTray) {
  fakes::FakeApplication app;
  fakes::RecordingEvents events;
  TrayController without_icon(app.tray, app, events);
  EXPECT_TRUE(without_icon.setup({}).has_value());
  app.tray.fail_build = true;
  TrayController broken(app.tray, app, events);
  const std::vector<std::uint8_t> icon = {1};
  EXPECT_TRUE(broken.setup(icon).has_value());
  EXPECT_FALSE(broken.managed());
}

}  // namespace
}  // namespace quorvel::tray
