#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::platform {

// How the web view composites its layers: on the GPU path (accelerated) or painting each
// frame on the CPU into the window (off). On a software GL renderer the GPU path is slower
// than painting directly and keeps a second copy of every layer in memory.
enum class CompositingChoice { automatic, on, off };

// "on", "off" or "auto" (exact, lower case); anything else is no choice.
std::optional<CompositingChoice> parse_compositing_choice(std::string_view text);

// True when the GL renderer string names a renderer that runs on the CPU (Mesa's llvmpipe,
// softpipe and swrast, or any renderer that calls itself software).
bool is_software_renderer(std::string_view renderer);

struct CompositingDecision {
  bool accelerated = true;
  // Why, for the start-up log ("software renderer", "forced off", ...).
  std::string reason;
};

// The rule: a forced choice wins; otherwise a software renderer turns accelerated
// compositing off and anything else keeps it. An unknown renderer (no GL could be queried)
// keeps the engine's own default, which already paints without GL when it has none.
CompositingDecision decide_compositing(std::optional<std::string_view> renderer, CompositingChoice choice);

// Where a forced choice came from, and any complaint about a value that was not understood.
struct CompositingRequest {
  CompositingChoice choice = CompositingChoice::automatic;
  std::string source;  // "--compositing", "QUORVEL_COMPOSITING" or empty for automatic
  std::optional<std::string> error;
};

inline constexpr std::string_view compositing_flag = "--compositing";
inline constexpr std::string_view compositing_variable = "QUORVEL_COMPOSITING";

}  // namespace quorvel::platform
