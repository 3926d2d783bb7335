/*
 * Checks two steps of the compositing decision. platform::decide_compositing turns a reported
 * renderer string and a user choice into an acceleration decision. app::compositing_request reads
 * that choice from command-line arguments and an environment value. Both tests are table-driven:
 * each row runs through the function and is compared field by field, with the renderer or first
 * argument streamed into the failure message so the failing row can be found. A third test checks
 * what error texts mention, not their exact wording.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "app/arguments.hpp"
#include "platform/compositing.hpp"

namespace quorvel {
namespace {

using platform::CompositingChoice;

// Under automatic, the renderer text decides: software rasterizer names turn acceleration off,
// matched regardless of case (see the "LLVMPIPE" row). Hardware names, a virtualised GPU, an empty
// string and an unknown renderer all keep it on. An explicit on or off overrides the renderer in
// both directions.
TEST(Compositing, RendererAndChoiceDecideAcceleration) {
  struct Case {
    std::optional<std::string_view> renderer;
    CompositingChoice choice;
    bool accelerated;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", CompositingChoice::automatic, false},
      {"softpipe", CompositingChoice::automatic, false},
      {"Mesa swrast", CompositingChoice::automatic, false},
      {"Software Rasterizer", CompositingChoice::automatic, false},
      {"LLVMPIPE", CompositingChoice::automatic, false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", CompositingChoice::automatic, true},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", CompositingChoice::automatic, true},
      {"NVIDIA GeForce GTX 1650/PCIe/SSE2", CompositingChoice::automatic, true},
      {"virgl (Intel(R) Iris Xe Graphics)", CompositingChoice::automatic, true},
      {"", CompositingChoice::automatic, true},
      {std::nullopt, CompositingChoice::automatic, true},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", CompositingChoice::on, true},
      {std::nullopt, CompositingChoice::on, true},
      {"NVIDIA GeForce GTX 1650/PCIe/SSE2", CompositingChoice::off, false},
      {std::nullopt, CompositingChoice::off, false},
  };
  for (const auto& c : cases) {
    const auto decision = platform::decide_compositing(c.renderer, c.choice);
    EXPECT_EQ(decision.accelerated, c.accelerated)
        << (c.renderer ? *c.renderer : "(unknown)") << " choice " << static_cast<int>(c.choice);
    // Every decision must carry a non-empty reason, whichever branch produced it.
    EXPECT_FALSE(decision.reason.empty());
  }
}

// The rows fix precedence. A valid flag beats the environment, and the first flag beats later
// ones. With no flag, an unset or empty environment gives automatic with an empty source. Bad
// values (wrong case such as "OFF", unknown words, a bare flag, an empty value) give automatic, no
// source and an error, and a valid environment value does not rescue a bad flag. Unrelated
// arguments are skipped, and look-alikes such as "--compositingoff" or "--Compositing=off" are
// ignored without error.
TEST(Compositing, FlagWinsOverEnvironmentAndBadValuesLeaveTheRendererToDecide) {
  using Args = std::vector<std::string_view>;
  struct Case {
    Args args;
    const char* environment;
    CompositingChoice choice;
    std::string_view source;
    bool error;
  };
  const Case cases[] = {
      {{}, nullptr, CompositingChoice::automatic, "", false},
      {{}, "", CompositingChoice::automatic, "", false},
      {{"--compositing=off"}, nullptr, CompositingChoice::off, "--compositing", false},
      {{"--hidden", "--compositing=on"}, nullptr, CompositingChoice::on, "--compositing", false},
      {{"--compositing=auto"}, "off", CompositingChoice::automatic, "--compositing", false},
      {{"--compositing=on", "--compositing=off"}, nullptr, CompositingChoice::on, "--compositing", false},
      {{"--compositing=off"}, "on", CompositingChoice::off, "--compositing", false},
      {{}, "off", CompositingChoice::off, "QUORVEL_COMPOSITING", false},
      {{}, "on", CompositingChoice::on, "QUORVEL_COMPOSITING", false},
      {{"--unknown", "quorvel://x"}, "on", CompositingChoice::on, "QUORVEL_COMPOSITING", false},
      {{}, "OFF", CompositingChoice::automatic, "", true},
      {{}, "yes", CompositingChoice::automatic, "", true},
      {{"--compositing"}, nullptr, CompositingChoice::automatic, "", true},
      {{"--compositing="}, "off", CompositingChoice::automatic, "", true},
      {{"--compositing=maybe"}, "off", CompositingChoice::automatic, "", true},
      {{"--compositingoff"}, nullptr, CompositingChoice::automatic, "", false},
      {{"--Compositing=off"}, nullptr, CompositingChoice::automatic, "", false},
  };
  for (const auto& c : cases) {
    const auto request = app::compositing_request(c.args, c.environment);
    // The label uses only the first argument, so rows with several arguments are identified by
    // their first one.
    const std::string label = (c.args.empty() ? std::string("(none)") : std::string(c.args[0])) + " env " +
                              (c.environment ? c.environment : "(unset)");
    EXPECT_EQ(request.choice, c.choice) << label;
    EXPECT_EQ(request.source, c.source) << label;
    EXPECT_EQ(request.error.has_value(), c.error) << label;
  }
}

// A flag error must quote the rejected value and list the accepted ones; an environment error must
// name the variable.
TEST(Compositing, ErrorsNameTheValueAndWhatIsAccepted) {
  const std::vector<std::string_view> args = {"--compositing=maybe"};
  const auto from_flag = app::compositing_request(args, nullptr);
  ASSERT_TRUE(from_flag.error);
  EXPECT_NE(from_flag.error->find("\"maybe\""), std::string::npos) << *from_flag.error;
  EXPECT_NE(from_flag.error->find("on, off or auto"), std::string::npos) << *from_flag.error;

  // Passing {} gives an empty argument list, so only the environment value "1" is judged, and it
  // is not an accepted word.
  const auto from_environment = app::compositing_request({}, "1");
  ASSERT_TRUE(from_environment.error);
  EXPECT_NE(from_environment.error->find("QUORVEL_COMPOSITING"), std::string::npos) << *from_environment.error;
}

}  // namespace
}  // namespace quorvel
