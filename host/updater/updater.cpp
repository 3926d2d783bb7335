/*
 * Implements the updater's check and install commands. build_updater turns the configuration into
 * an Updater and reports any bad key, version or endpoint as one configuration error. check walks
 * the endpoints in order under one shared deadline, fetches each manifest with a size limit, and
 * returns a release only when its version is newer than the running one. install_app_update runs
 * the same check, downloads the package while emitting progress events, verifies its minisign
 * signature, installs it and asks the restarter to start the executable. Any failure after the
 * lookup emits an error event and becomes the one install failure text.
 */
#include "updater/updater.hpp"

#include <cstdio>

#include "links/web_url.hpp"
#include "transfers/http_client.hpp"

namespace quorvel::updater {
namespace {

using Clock = std::chrono::steady_clock;

void warn(const char* what, const std::string& detail) {
  std::fprintf(stderr, "quorvel: warning: %s %s\n", what, detail.c_str());
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a value that itself contains the placeholder is
  // not expanded again.
  for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

// Each placeholder is replaced in its raw form and in its percent-encoded form in either hex case,
// four combinations. With target linux, "t=%7B%7Btarget%7D%7D" becomes "t=linux".
std::string with_placeholders(std::string endpoint, const Updater& updater) {
  const std::pair<const char*, std::string> values[] = {
      {"current_version", updater.current_version_text},
      {"target", updater.platform.target},
      {"arch", updater.platform.arch},
      {"bundle_type", updater.platform.bundle_type},
  };
  for (const auto& [name, value] : values) {
    replace_all(endpoint, std::string("{{") + name + "}}", value);
    for (const char* open : {"%7B%7B", "%7b%7b"}) {
      for (const char* close : {"%7D%7D", "%7d%7d"}) replace_all(endpoint, open + std::string(name) + close, value);
    }
  }
  return endpoint;
}

// Returns nothing for text that is not an absolute http or https URL, or when no client can be
// built; url_out receives the URL text as parsed.
std::optional<transfers::HttpClient> client_for(const std::string& url_text, const Updater& updater,
                                                const char* accept, std::string& url_out) {
  const auto url = links::parse_absolute_url(url_text);
  if (!url || !url->is_web()) return std::nullopt;
  url_out = url->text;
  auto client = transfers::build_local_aware_http_client(*url, {});
  if (!client) return std::nullopt;
  client->add_header(std::string("Accept: ") + accept);
  client->add_header("User-Agent: " + updater.user_agent);
  return client;
}

// Every payload has all five fields, null where a value does not apply, so listeners always see
// one shape.
bridge::Json progress(const char* kind, const std::string& version, bridge::Json content_length = nullptr,
                      bridge::Json chunk_length = nullptr, bridge::Json downloaded = nullptr) {
  return {{"kind", kind},
          {"version", version},
          {"contentLength", std::move(content_length)},
          {"chunkLength", std::move(chunk_length)},
          {"downloadedBytes", std::move(downloaded)}};
}

// Marks failures inside the install path; install_app_update catches them together with any other
// std::exception.
class InstallFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> download_package(const Updater& updater, const Release& release,
                                           bridge::EventSink& events) {
  const std::string version = release.version.to_string();
  std::string url;
  auto client = client_for(release.url, updater, "application/octet-stream", url);
  if (!client) throw InstallFailure("the package URL is not an http or https URL: " + release.url);

  std::vector<std::uint8_t> package;
  std::uint64_t received = 0;
  bool bad_status = false;
  bool too_large = false;
  // The status is tested on each chunk, so the body of an error page stops the transfer before
  // started is emitted.
  const auto result = client->get(url, [&](std::span<const std::uint8_t> chunk) {
    const long status = client->status();
    if (status < 200 || status > 299) {
      bad_status = true;
      return false;
    }
    // The limit counts the chunk about to be added, so the package never grows past
    // package_size_limit.
    if (package.size() + chunk.size() > package_size_limit) {
      too_large = true;
      return false;
    }
    const auto length = client->content_length();
    // A response without a declared length reports null.
    const bridge::Json content_length = length ? bridge::Json(*length) : bridge::Json(nullptr);
    // started goes out while nothing has been received yet, right before the first chunk is
    // stored.
    if (received == 0) events.emit(progress_event, progress("started", version, content_length, nullptr, 0));
    package.insert(package.end(), chunk.begin(), chunk.end());
    received += chunk.size();
    events.emit(progress_event, progress("progress", version, content_length, chunk.size(), received));
    return true;
  });
  // The callback's flags are tested before transport_ok, so the cause they record is the one
  // reported. A bad status with no body at all never reaches the callback and is caught by the
  // second test.
  if (bad_status || (result.transport_ok() && !result.success_status())) {
    throw InstallFailure("the package download answered status " + std::to_string(result.status));
  }
  if (too_large) throw InstallFailure("the package is larger than the update size limit");
  if (!result.transport_ok()) throw InstallFailure("the package download failed: " + result.error);
  // finished means only that the bytes arrived; verification comes after it.
  events.emit(progress_event, progress("finished", version));
  return package;
}

}  // namespace

Updater build_updater(const config::Context& context) {
  // Every failure here is logged with its detail and reaches the caller as the single
  // config_invalid text.
  try {
    Updater updater;
    updater.public_key = parse_minisign_public_key(context.updater.pubkey);
    const auto version = parse_semver(context.identity.version);
    if (!version) throw std::runtime_error("the application version is not a semantic version");
    updater.current_version = *version;
    updater.current_version_text = context.identity.version;
    if (context.updater.endpoints.empty()) throw std::runtime_error("no update endpoint is configured");
    // Each endpoint is validated as written, placeholders included, before any request is made.
    for (const auto& endpoint : context.updater.endpoints) {
      const auto url = links::parse_absolute_url(endpoint);
      if (!url || !url->is_web()) throw std::runtime_error("the update endpoint is not a web URL: " + endpoint);
      updater.endpoints.push_back(endpoint);
    }
    updater.user_agent = "quorvel-updater/" + context.identity.version;
    updater.platform = current_platform();
    return updater;
  } catch (const std::exception& e) {
    warn("updater configuration invalid:", e.what());
    throw bridge::CommandError(text::config_invalid);
  }
}

std::optional<Release> check(const Updater& updater, std::chrono::milliseconds limit) {
  // One deadline covers all endpoints, so time spent on a failing endpoint shortens the next one's
  // timeout.
  const auto deadline = Clock::now() + limit;
  for (const auto& endpoint : updater.endpoints) {
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0) throw CheckError("the update check took longer than its limit", true);
    std::string url;
    auto client = client_for(with_placeholders(endpoint, updater), updater, "application/json", url);
    if (!client) {
      warn("update endpoint is not usable:", endpoint);
      continue;
    }
    client->set_timeout(remaining);
    std::string body;
    bool too_large = false;
    const auto result = client->get(url, [&](std::span<const std::uint8_t> chunk) {
      if (body.size() + chunk.size() > manifest_size_limit) {
        too_large = true;
        return false;
      }
      body.append(chunk.begin(), chunk.end());
      return true;
    });
    // A timeout ends the check even when endpoints remain.
    if (result.code == CURLE_OPERATION_TIMEDOUT) throw CheckError(result.error, true);
    // An oversized manifest is an error, not a reason to try the next endpoint.
    if (too_large) throw CheckError("the update manifest is larger than its size limit", false);
    if (!result.transport_ok()) {
      warn("update endpoint request failed:", result.error);
      continue;
    }
    // 204 means no update and ends the search at once.
    if (result.status == 204) {
      std::fprintf(stderr, "quorvel: update endpoint returned 204 No Content\n");
      return std::nullopt;
    }
    if (!result.success_status()) {
      warn("update endpoint did not respond with a successful status code:", std::to_string(result.status));
      continue;
    }
    Release release;
    // An unparsable manifest also ends the search without trying later endpoints.
    try {
      release = parse_manifest(body, updater.platform);
    } catch (const ManifestError& e) {
      throw CheckError(e.what(), false);
    }
    // compare <= 0 makes an equal version no update, as well as a lower one.
    if (compare(release.version, updater.current_version) <= 0) return std::nullopt;
    return release;
  }
  // Reached only when every endpoint was unusable, unreachable or answered a non-2xx status.
  throw CheckError("could not fetch a valid release JSON from the remote", false);
}

bridge::Json check_for_app_update(const bridge::Invocation&, UpdaterDeps& deps) {
  const Updater updater = build_updater(deps.context);
  std::optional<Release> release;
  try {
    release = check(updater, deps.limit);
  } catch (const CheckError& e) {
    // A timeout and every other failure map to different texts.
    if (e.timed_out) {
      warn("updater check timed out:", e.what());
      throw bridge::CommandError(text::check_timed_out);
    }
    warn("updater check failed:", e.what());
    throw bridge::CommandError(text::check_failed);
  }
  if (!release) return nullptr;
  return {{"version", release->version.to_string()},
          {"currentVersion", updater.current_version_text},
          {"notes", release->notes ? bridge::Json(*release->notes) : bridge::Json(nullptr)},
          {"pubDate", release->pub_date ? bridge::Json(*release->pub_date) : bridge::Json(nullptr)}};
}

bridge::Json install_app_update(const bridge::Invocation&, UpdaterDeps& deps) {
  const Updater updater = build_updater(deps.context);
  std::optional<Release> release;
  try {
    release = check(updater, deps.limit);
  } catch (const CheckError& e) {
    if (e.timed_out) {
      warn("updater install lookup timed out:", e.what());
      throw bridge::CommandError(text::lookup_timed_out);
    }
    warn("updater install lookup failed:", e.what());
    throw bridge::CommandError(text::lookup_failed);
  }
  // No newer release is an error for install, unlike for check.
  if (!release) throw bridge::CommandError(text::no_update);

  const std::string version = release->version.to_string();
  try {
    const auto package = download_package(updater, *release, deps.events);
    try {
      // The signature is checked against the whole downloaded package before anything is
      // installed.
      verify_minisign(updater.public_key, package, release->signature);
    } catch (const MinisignError& e) {
      throw InstallFailure(std::string("signature verification failed: ") + e.what());
    }
    install_package(package, deps.location, deps.elevated);
    // Only returns when the new process could not be started; the files are already in place.
    const std::string error = deps.restarter.restart(deps.location.executable_path());
    throw InstallFailure("the update was installed but the restart failed: " + error);
  } catch (const std::exception& e) {
    // The error event follows finished when the download succeeded, or stands alone when it failed
    // before started.
    warn("updater download/install failed:", e.what());
    deps.events.emit(progress_event, progress("error", version));
    throw bridge::CommandError(text::install_failed);
  }
}

}  // namespace quorvel::updater
