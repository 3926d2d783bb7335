#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "app/context_thread.hpp"
#include "platform/application.hpp"

namespace quorvel::app {

// The process entry: starts the host and returns its exit status once the application ends.
int run(int argc, char** argv);

using ApplicationFactory = std::function<std::unique_ptr<platform::Application>(
    platform::ApplicationOptions)>;

// The start-up sequence with its two outside pieces made replaceable: the platform's
// application object and the context builder.
int run_host(std::span<const std::string_view> arguments, const ApplicationFactory& factory,
             const ContextBuilder& build_context);

}  // namespace quorvel::app
