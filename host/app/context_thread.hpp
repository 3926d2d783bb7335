#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "config/app_config.hpp"

namespace quorvel::app {

inline constexpr std::size_t context_thread_stack_size = 8'388'608;
inline constexpr int context_failure_status = 101;
inline constexpr const char* context_failure_diagnostic =
    "quorvel: error while building the application context";

using ContextBuilder = std::function<config::Context()>;

// Builds the context on a dedicated thread with an 8 MiB stack and waits for it. Aborts the
// process when the thread cannot be created. Returns nothing when the builder failed, with the
// reason in `error`.
std::optional<config::Context> build_context_on_dedicated_thread(const ContextBuilder& builder,
                                                                 std::string& error);

}  // namespace quorvel::app
