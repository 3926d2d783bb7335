#pragma once
// The voice commands of the main window. Arguments are decoded strictly first (a
// bridge::ArgumentError before the engine is touched); what the engine refuses comes back as a
// bridge::CommandError with the engine's text.
#include "bridge/command.hpp"
#include "media/voice_engine.hpp"

namespace quorvel::media {

// {url, token, subscriberToken, identity, iceServers, microphoneEnabled, pushToTalk?, deafened,
//  inputDeviceId?, outputDeviceId?, noiseSuppression?, inputGain?, outputVolume?} -> {session}
bridge::Json voice_join(const bridge::Invocation& call, VoiceEngine& engine);
// {session?}: without it whatever session runs ends.
bridge::Json voice_leave(const bridge::Invocation& call, VoiceEngine& engine);
// {enabled, pushToTalk?}: with pushToTalk true, `enabled` only allows the microphone and the
// push-to-talk key opens it.
bridge::Json voice_set_microphone(const bridge::Invocation& call, VoiceEngine& engine);
bridge::Json voice_set_deafened(const bridge::Invocation& call, VoiceEngine& engine);
// {enabled}
bridge::Json voice_set_noise_suppression(const bridge::Invocation& call, VoiceEngine& engine);
// {inputGain?: 0..2, outputVolume?: 0..1}
bridge::Json voice_set_levels(const bridge::Invocation& call, VoiceEngine& engine);
bridge::Json voice_set_participant_volume(const bridge::Invocation& call, VoiceEngine& engine);
bridge::Json voice_set_participant_muted(const bridge::Invocation& call, VoiceEngine& engine);
bridge::Json voice_set_devices(const bridge::Invocation& call, VoiceEngine& engine);
bridge::Json voice_list_devices(const bridge::Invocation& call, VoiceEngine& engine);

// Decoding on its own, for the join command and its tests.
JoinRequest decode_join(const bridge::Invocation& call);

}  // namespace quorvel::media
