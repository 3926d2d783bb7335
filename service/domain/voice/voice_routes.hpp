#pragma once

#include "domain/servers/server_events.hpp"
#include "domain/services.hpp"
#include "domain/voice/voice.hpp"
#include "http/router.hpp"

namespace quorvel::domain::voice {

// Joining, leaving and the microphone of voice channels, the servers' voice snapshots, and the
// moderation that reaches into voice (server mute, moving members). `voice` is null when no
// LiveKit server is configured: joins then answer 503 `voice.unavailable` and nobody is in voice.
void add_voice_routes(http::Router& router, Services& services, ServerEvents& events, Voice* voice);

// Calls of direct and group conversations: join, leave, participants and ringing, for members
// only; a block between the two people of a direct conversation closes its call.
void add_conversation_voice_routes(http::Router& router, Services& services, Voice* voice);

}  // namespace quorvel::domain::voice
