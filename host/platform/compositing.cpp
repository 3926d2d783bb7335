/*
 * Turns the compositing setting and the GL renderer string into a decision. The parser accepts
 * only the exact lower-case words. The renderer test lowercases the string and looks for markers
 * of renderers that run on the CPU. decide_compositing lets a forced choice win and reads the
 * renderer only in automatic mode.
 */
#include "platform/compositing.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace quorvel::platform {

std::optional<CompositingChoice> parse_compositing_choice(std::string_view text) {
  if (text == "on") return CompositingChoice::on;
  if (text == "off") return CompositingChoice::off;
  if (text == "auto") return CompositingChoice::automatic;
  return std::nullopt;
}

// The match ignores case and may sit anywhere in the string. For example, a renderer reported as
// "LLVMPIPE" becomes "llvmpipe" and matches the first marker.
bool is_software_renderer(std::string_view renderer) {
  std::string lower(renderer);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr std::array<std::string_view, 4> markers = {"llvmpipe", "softpipe", "swrast", "software"};
  return std::any_of(markers.begin(), markers.end(),
                     [&](std::string_view marker) { return lower.find(marker) != std::string::npos; });
}

CompositingDecision decide_compositing(std::optional<std::string_view> renderer, CompositingChoice choice) {
  // A forced choice returns before the renderer is read, so "on" and "off" work even when no
  // renderer could be queried.
  switch (choice) {
    case CompositingChoice::on:
      return {true, "forced on"};
    case CompositingChoice::off:
      return {false, "forced off"};
    case CompositingChoice::automatic:
      break;
  }
  if (!renderer) return {true, "renderer unknown, engine default"};
  if (is_software_renderer(*renderer)) return {false, "software renderer"};
  return {true, "hardware renderer"};
}

}  // namespace quorvel::platform
