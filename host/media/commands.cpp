/*
 * Bridge commands for voice. Each handler decodes and checks its JSON arguments before calling the
 * VoiceEngine, and throws ArgumentError naming the argument and the command. Engine calls are
 * mostly wrapped so that a VoiceError reaches the page as a CommandError with the same text.
 * Device arguments have three states: absent leaves the setting alone, null picks the default, and
 * a string names a device. voice_join answers with the engine's session under "session", and
 * voice_list_devices answers with id and label pairs; the other handlers answer null.
 */
#include "media/commands.hpp"

#include <cmath>

namespace quorvel::media {
namespace {

using bridge::ArgumentError;
using bridge::CommandError;
using bridge::Invocation;
using bridge::Json;

[[noreturn]] void bad(const Invocation& call, std::string_view key, std::string_view expected) {
  throw ArgumentError("argument `" + std::string(key) + "` of " + call.command + " must be " +
                      std::string(expected));
}

// require_string handles presence and type; this adds the rule that the text is non-empty.
std::string require_text(const Invocation& call, std::string_view key) {
  std::string value = bridge::require_string(call, key);
  if (value.empty()) bad(call, key, "a non-empty string");
  return value;
}

// Absent: nullopt (leave as it is). null: the default device. A string: that device.
std::optional<std::optional<std::string>> optional_device(const Invocation& call, std::string_view key) {
  // Checked here because this helper reads args directly rather than through the bridge's require
  // helpers.
  if (!call.args.is_object()) throw ArgumentError("the arguments of " + call.command + " must be an object");
  const auto found = call.args.find(key);
  if (found == call.args.end()) return std::nullopt;
  // An engaged outer optional holding an empty inner one means the default device; an empty string
  // is refused instead of being read as the default.
  if (found->is_null()) return std::optional<std::string>{};
  if (!found->is_string() || found->get<std::string>().empty()) bad(call, key, "a device id or null");
  return std::optional<std::string>{found->get<std::string>()};
}

// A missing or null username or credential gives nullopt; any other non-string is reported as a
// malformed iceServers.
std::optional<std::string> optional_secret(const Invocation& call, const Json& server, const char* key) {
  const auto found = server.find(key);
  if (found == server.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) bad(call, "iceServers", "a list of {urls, username?, credential?}");
  return found->get<std::string>();
}

// Each entry needs urls as a string or a list of strings, and a single string becomes a
// one-element list. An empty iceServers list is accepted and yields no servers.
std::vector<IceServer> decode_ice_servers(const Invocation& call) {
  const auto found = call.args.find("iceServers");
  if (found == call.args.end()) throw ArgumentError("missing argument `iceServers` for " + call.command);
  if (!found->is_array()) bad(call, "iceServers", "a list of {urls, username?, credential?}");
  std::vector<IceServer> servers;
  for (const Json& item : *found) {
    if (!item.is_object()) bad(call, "iceServers", "a list of {urls, username?, credential?}");
    IceServer server;
    const auto urls = item.find("urls");
    if (urls == item.end()) bad(call, "iceServers", "a list of {urls, username?, credential?}");
    if (urls->is_string()) {
      server.urls.push_back(urls->get<std::string>());
    } else if (urls->is_array()) {
      for (const Json& url : *urls) {
        if (!url.is_string()) bad(call, "iceServers", "a list of {urls, username?, credential?}");
        server.urls.push_back(url.get<std::string>());
      }
    } else {
      bad(call, "iceServers", "a list of {urls, username?, credential?}");
    }
    server.username = optional_secret(call, item, "username");
    server.credential = optional_secret(call, item, "credential");
    servers.push_back(std::move(server));
  }
  return servers;
}

// An optional number within [low, high]; absent or null: nullopt.
std::optional<double> optional_level(const Invocation& call, std::string_view key, double low, double high) {
  if (!call.args.is_object()) throw ArgumentError("the arguments of " + call.command + " must be an object");
  const auto found = call.args.find(key);
  if (found == call.args.end() || found->is_null()) return std::nullopt;
  // Bounds are printed as integers, so 0.0 and 2.0 give "a number from 0 to 2".
  const std::string expected = "a number from " + std::to_string(static_cast<int>(low)) + " to " + std::to_string(static_cast<int>(high));
  if (!found->is_number()) bad(call, key, expected);
  const double value = found->get<double>();
  // isfinite refuses NaN, which would pass both comparisons because every comparison with it is
  // false.
  if (!std::isfinite(value) || value < low || value > high) bad(call, key, expected);
  return value;
}

// Converts only VoiceError. Argument errors are raised before this is entered, and other
// exceptions pass through unchanged.
template <typename F>
Json engine_call(F&& f) {
  try {
    return f();
  } catch (const VoiceError& e) {
    throw CommandError(e.what());
  }
}

}  // namespace

JoinRequest decode_join(const Invocation& call) {
  JoinRequest request;
  request.url = require_text(call, "url");
  // Only the scheme is checked; the rest of the address goes to the engine as given.
  if (!request.url.starts_with("ws://") && !request.url.starts_with("wss://")) {
    bad(call, "url", "a ws:// or wss:// address");
  }
  request.token = require_text(call, "token");
  request.subscriber_token = require_text(call, "subscriberToken");
  request.identity = require_text(call, "identity");
  request.ice_servers = decode_ice_servers(call);
  request.microphone_enabled = bridge::require_bool(call, "microphoneEnabled");
  // pushToTalk and noiseSuppression may be absent or null, which keeps the JoinRequest's default;
  // when present they must be booleans.
  if (const auto found = call.args.find("pushToTalk"); found != call.args.end() && !found->is_null()) {
    request.push_to_talk = bridge::require_bool(call, "pushToTalk");
  }
  request.deafened = bridge::require_bool(call, "deafened");
  // An absent device keeps the request's default, while null or a string is copied in as the inner
  // optional.
  if (auto input = optional_device(call, "inputDeviceId")) request.input_device = *input;
  if (auto output = optional_device(call, "outputDeviceId")) request.output_device = *output;
  if (const auto found = call.args.find("noiseSuppression"); found != call.args.end() && !found->is_null()) {
    request.noise_suppression = bridge::require_bool(call, "noiseSuppression");
  }
  // Gain is allowed from 0 to 2 and volume from 0 to 1; absent or null keeps the request's
  // default.
  if (auto gain = optional_level(call, "inputGain", 0.0, 2.0)) request.input_gain = *gain;
  if (auto volume = optional_level(call, "outputVolume", 0.0, 1.0)) request.output_volume = *volume;
  return request;
}

Json voice_join(const Invocation& call, VoiceEngine& engine) {
  const JoinRequest request = decode_join(call);
  // The whole request is decoded first, so a bad argument never starts a join.
  return engine_call([&]() -> Json { return {{"session", engine.join(request)}}; });
}

Json voice_leave(const Invocation& call, VoiceEngine& engine) {
  if (!call.args.is_object()) throw ArgumentError("the arguments of " + call.command + " must be an object");
  std::optional<std::uint64_t> session;
  if (const auto found = call.args.find("session"); found != call.args.end() && !found->is_null()) {
    // Negative integers are refused before the unsigned read, and non-integers fail the integer
    // check.
    if (!found->is_number_integer() || found->get<std::int64_t>() < 0) bad(call, "session", "a session number");
    session = found->get<std::uint64_t>();
  }
  // An absent or null session passes nullopt to the engine.
  engine.leave(session);
  return nullptr;
}

Json voice_set_noise_suppression(const Invocation& call, VoiceEngine& engine) {
  const bool enabled = bridge::require_bool(call, "enabled");
  return engine_call([&]() -> Json { engine.set_noise_suppression(enabled); return nullptr; });
}

Json voice_set_levels(const Invocation& call, VoiceEngine& engine) {
  const auto gain = optional_level(call, "inputGain", 0.0, 2.0);
  const auto volume = optional_level(call, "outputVolume", 0.0, 1.0);
  // Both levels are optional, so a call with neither still reaches the engine with two nullopts.
  return engine_call([&]() -> Json { engine.set_levels(gain, volume); return nullptr; });
}

Json voice_set_microphone(const Invocation& call, VoiceEngine& engine) {
  const bool enabled = bridge::require_bool(call, "enabled");
  std::optional<bool> push_to_talk;
  if (const auto found = call.args.find("pushToTalk"); found != call.args.end() && !found->is_null()) {
    push_to_talk = bridge::require_bool(call, "pushToTalk");
  }
  return engine_call([&]() -> Json {
    // With pushToTalk the engine receives the enabled state and the rule together; without it only
    // the enabled state changes.
    if (push_to_talk) engine.set_microphone_rule(enabled, *push_to_talk);
    else engine.set_microphone(enabled);
    return nullptr;
  });
}

Json voice_set_deafened(const Invocation& call, VoiceEngine& engine) {
  const bool deafened = bridge::require_bool(call, "deafened");
  return engine_call([&]() -> Json { engine.set_deafened(deafened); return nullptr; });
}

Json voice_set_participant_volume(const Invocation& call, VoiceEngine& engine) {
  const std::string identity = require_text(call, "identity");
  const auto found = call.args.find("volume");
  // Unlike the optional levels, volume is required and null is refused.
  if (found == call.args.end() || !found->is_number()) bad(call, "volume", "a number from 0 to 2");
  const double volume = found->get<double>();
  if (!std::isfinite(volume) || volume < 0.0 || volume > 2.0) bad(call, "volume", "a number from 0 to 2");
  return engine_call([&]() -> Json { engine.set_participant_volume(identity, volume); return nullptr; });
}

Json voice_set_participant_muted(const Invocation& call, VoiceEngine& engine) {
  const std::string identity = require_text(call, "identity");
  const bool muted = bridge::require_bool(call, "muted");
  return engine_call([&]() -> Json { engine.set_participant_muted(identity, muted); return nullptr; });
}

Json voice_set_devices(const Invocation& call, VoiceEngine& engine) {
  const auto input = optional_device(call, "inputDeviceId");
  const auto output = optional_device(call, "outputDeviceId");
  // Each device follows the absent, null or string rule, so one can change while the other is
  // kept.
  return engine_call([&]() -> Json { engine.set_devices(input, output); return nullptr; });
}

Json voice_list_devices(const Invocation&, VoiceEngine& engine) {
  return engine_call([&]() -> Json {
    const DeviceList devices = engine.list_devices();
    // Both lists are rendered the same way, and an empty list becomes [] rather than null.
    const auto list = [](const std::vector<AudioDevice>& items) {
      Json out = Json::array();
      for (const auto& device : items) out.push_back({{"id", device.id}, {"label", device.label}});
      return out;
    };
    return {{"inputs", list(devices.inputs)}, {"outputs", list(devices.outputs)}};
  });
}

}  // namespace quorvel::media
