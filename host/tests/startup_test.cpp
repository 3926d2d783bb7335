#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>
#include <vector>

#include "app/arguments.hpp"
#include "app/context_thread.hpp"
#include "app/startup.hpp"
#include "app/window_control.hpp"
#include "fakes.hpp"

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

using fakes::FakeApplication;

// Start-up owns the application object; the fake reports what it saw when it is destroyed.
auto factory_for(fakes::Observed& observed) {
  return [&observed](platform::ApplicationOptions) {
    return std::make_unique<FakeApplication>(&observed);
  };
}

TEST(Startup, ContextFailureExitsWith101BeforeTheApplicationRuns) {
  fakes::Observed observed;
  auto factory = factory_for(observed);
  auto* app = &observed;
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
    fakes::Observed observed;
    auto factory = factory_for(observed);
    auto* app = &observed;
    std::vector<std::string_view> args;
    if (hidden) args = {"--hidden", "--hidden"};
    EXPECT_EQ(run_host(args, factory, [] {
                config::Context context;
                static const std::uint8_t png[] = {0x89, 'P', 'N', 'G'};
                context.window_icon_png = png;
                return context;
              }), 0);
    EXPECT_TRUE(app->ran);
    EXPECT_FALSE(app->setup_error.has_value());
    EXPECT_EQ(app->window_visible, !hidden);
    EXPECT_EQ(app->window_calls, hidden ? std::vector<std::string>{"hide"} : std::vector<std::string>{});
    EXPECT_TRUE(app->call_handler_installed) << "the dispatcher is installed during setup";
  }
}

TEST(Startup, MissingWindowIconAbortsStartUp) {
  fakes::Observed observed;
  auto factory = factory_for(observed);
  auto* app = &observed;
  const std::vector<std::string_view> args;
  EXPECT_NE(run_host(args, factory, [] { return config::Context{}; }), 0);
  ASSERT_TRUE(app->setup_error.has_value());
  EXPECT_NE(app->setup_error->find("icon"), std::string::npos);
}

TEST(WindowControl, ShowMainWindowMakesEveryRequestEvenAfterFailures) {
  FakeApplication app;
  app.main.fail = true;
  show_main_window(app);
  EXPECT_EQ(app.main.calls, (std::vector<std::string>{"unminimize", "show", "focus"}));
}

}  // namespace
}  // namespace quorvel::app
