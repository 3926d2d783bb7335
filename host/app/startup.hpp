#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "app/context_thread.hpp"
#include "media/voice_engine.hpp"
#include "platform/application.hpp"

namespace quorvel::app {

// The process entry: starts the host and returns its exit status once the application ends.
int run(int argc, char** argv);

using ApplicationFactory = std::function<std::unique_ptr<platform::Application>(
    platform::ApplicationOptions)>;
// The window's voice engine; without one the voice commands are not offered.
using VoiceEngineFactory = std::function<std::unique_ptr<media::VoiceEngine>(bridge::EventSink&)>;

// The start-up sequence with its outside pieces made replaceable: the platform's application
// object, the context builder and the voice engine.
int run_host(std::span<const std::string_view> arguments, const ApplicationFactory& factory,
             const ContextBuilder& build_context, const VoiceEngineFactory& voice = {});

}  // namespace quorvel::app
