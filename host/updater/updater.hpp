#pragma once
// The updater commands. The dispatcher runs each on a command worker and passes UpdaterDeps:
// the configuration context, its event sink (for "quorvel://updater-progress"), the platform's
// restarter and elevated runner, and the install location (current_install_location()).
// Both commands take no arguments and fail with a bridge::CommandError carrying one of the
// fixed texts below.
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/command.hpp"
#include "bridge/events.hpp"
#include "config/app_config.hpp"
#include "platform/app_restarter.hpp"
#include "platform/elevated_runner.hpp"
#include "updater/manifest.hpp"
#include "updater/minisign.hpp"
#include "updater/package_install.hpp"

namespace quorvel::updater {

namespace text {
inline constexpr const char* config_invalid = "Updater yapılandırması okunamadı.";
inline constexpr const char* check_failed = "Güncelleme kontrolü yapılamadı.";
inline constexpr const char* check_timed_out = "Güncelleme kontrolü zaman aşımına uğradı.";
inline constexpr const char* no_update = "Şu anda yeni bir güncelleme bulunamadı.";
inline constexpr const char* lookup_failed = "Güncelleme bilgisi alınamadı.";
inline constexpr const char* lookup_timed_out = "Güncelleme bilgisi alınırken zaman aşımı oluştu.";
inline constexpr const char* install_failed = "Güncelleme indirilemedi veya kurulamadı.";
}  // namespace text

inline constexpr const char* progress_event = "quorvel://updater-progress";

// The whole check, every endpoint included, is abandoned after this long.
inline constexpr std::chrono::milliseconds check_limit{12'000};
// A manifest is a few hundred bytes and a package a few tens of megabytes; anything far larger
// is not a release and is refused before it fills memory.
inline constexpr std::size_t manifest_size_limit = 1 << 20;
inline constexpr std::size_t package_size_limit = std::size_t{1} << 30;

struct Updater {
  std::vector<std::string> endpoints;
  MinisignPublicKey public_key;
  SemVer current_version;
  std::string current_version_text;
  std::string user_agent;
  PlatformKey platform;
};

struct UpdaterDeps {
  const config::Context& context;
  bridge::EventSink& events;
  platform::AppRestarter& restarter;
  platform::ElevatedRunner* elevated = nullptr;
  InstallLocation location;
  std::chrono::milliseconds limit = check_limit;
};

// Builds the updater from the configuration; an unreadable key, version or endpoint logs
// "updater configuration invalid:" and fails with text::config_invalid.
Updater build_updater(const config::Context& context);

class CheckError : public std::runtime_error {
 public:
  CheckError(const std::string& message, bool timeout) : std::runtime_error(message), timed_out(timeout) {}
  bool timed_out;
};

// Asks the endpoints in order, within `limit`. A release newer than the running version, or
// nothing. Throws CheckError.
std::optional<Release> check(const Updater& updater, std::chrono::milliseconds limit);

// Answers AppUpdateInfo for a newer release, or null.
bridge::Json check_for_app_update(const bridge::Invocation& call, UpdaterDeps& deps);

// Checks again, downloads, verifies and installs the release, then restarts. Does not return
// when the restart happens.
bridge::Json install_app_update(const bridge::Invocation& call, UpdaterDeps& deps);

}  // namespace quorvel::updater
