#pragma once
#include <string>
#include <string_view>

namespace quorvel::bridge {

// The secret the bridge script carries into every call it posts. The message handler is
// visible to every frame of the page, but only the script injected into the application's
// top-level document knows the key, so a call without it came from somewhere else (a frame,
// or a script posting to the handler directly) and is refused.
std::string new_call_key();

// Compares in time independent of where the texts differ.
bool call_key_matches(std::string_view expected, std::string_view given);

}  // namespace quorvel::bridge
