#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>
#include <vector>

#include "app/arguments.hpp"
#include "app/context_thread.hpp"
#include "app/startup.hpp"
#include "app/window_control.hpp"

namespace quorvel::app {
namespace {

TEST(Arguments, HiddenIsAnExactWholeArgument) {
  using Args = std::vector<std::string_view>;
  const std::pair<Args, bool> cases[] = {
      {{"--hidden"}, true},
      {{"--hidden", "--hidden"}, true},
      {{"quorvel://auth?code=1", "--hidden"}, true},
      {{"--Hidden"}, false},
      {{"--HIDDEN"}, false},
      {{"--hidden=1"}, false},
      {{"-hidden"}, false},
      {{"--hidden "}, false},
      {{}, false},
  };
  for (const auto& [args, expected] : cases) {
    EXPECT_EQ(has_hidden_argument(args), expected) << (args.empty() ? "(none)" : args[0]);
  }
}

// The platform window and application cannot run headless; these stand in for the GTK ones
// so the start-up sequence itself can be checked.
class FakeWindow : public platform::Window {
 public:
  const std::string& label() const override { return label_; }
  bool is_web_view_window() const override { return true; }
  bool hide() override { calls.push_back("hide"); visible = false; return true; }
  bool show() override { calls.push_back("show"); visible = true; return !fail; }
  bool unminimize() override { calls.push_back("unminimize"); return !fail; }
  bool set_focus() override { calls.push_back("focus"); return !fail; }
  bool is_visible() const override { return visible; }

  std::vector<std::string> calls;
  bool visible = true;
  bool fail = false;

 private:
  std::string label_ = "main";
};

class FakeApplication : public platform::Application {
 public:
  void register_service(platform::HostService service) override {
    services.push_back(service.name);
  }
  void set_setup(SetupStep step) override { setup = std::move(step); }
  int run(const config::Context&) override {
    ran = true;
    if (setup) setup(*this);
    return 0;
  }
  platform::Window* window(std::string_view label) override {
    return label == "main" ? &main : nullptr;
  }
  bool post(std::function<void()> task) override { task(); return true; }
  void request_exit(int) override {}

  FakeWindow main;
  SetupStep setup;
  std::vector<std::string> services;
  bool ran = false;
};

TEST(Startup, ContextFailureExitsWith101BeforeTheApplicationRuns) {
  FakeApplication* app = nullptr;
  auto factory = [&](platform::ApplicationOptions) {
    auto created = std::make_unique<FakeApplication>();
    app = created.get();
    return created;
  };
  const std::vector<std::string_view> args;
  testing::internal::CaptureStderr();
  const int status = run_host(args, factory, []() -> config::Context {
    throw std::runtime_error("asset table missing");
  });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 101);
  EXPECT_FALSE(app->ran);
  EXPECT_NE(err.find(context_failure_diagnostic), std::string::npos);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
}

TEST(Startup, ContextIsBuiltOnAThreadWithAnEightMebibyteStack) {
  std::string error;
  const auto context = build_context_on_dedicated_thread(
      [] {
        // Deep enough to need more than the default thread stack of some platforms.
        volatile char big[6 * 1024 * 1024];
        big[0] = 1;
        big[sizeof big - 1] = big[0];
        return config::Context{};
      },
      error);
  EXPECT_TRUE(context.has_value());
  EXPECT_TRUE(error.empty());
}

TEST(Startup, HiddenStartHidesTheMainWindowInSetup) {
  for (bool hidden : {false, true}) {
    FakeApplication* app = nullptr;
    auto factory = [&](platform::ApplicationOptions) {
      auto created = std::make_unique<FakeApplication>();
      app = created.get();
      return created;
    };
    std::vector<std::string_view> args;
    if (hidden) args = {"--hidden", "--hidden"};
    EXPECT_EQ(run_host(args, factory, [] { return config::Context{}; }), 0);
    EXPECT_TRUE(app->ran);
    EXPECT_EQ(app->main.visible, !hidden);
    EXPECT_EQ(app->main.calls.size(), hidden ? 1u : 0u);
  }
}

TEST(WindowControl, ShowMainWindowMakesEveryRequestEvenAfterFailures) {
  FakeApplication app;
  app.main.fail = true;
  show_main_window(app);
  EXPECT_EQ(app.main.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));
}

}  // namespace
}  // namespace quorvel::app
