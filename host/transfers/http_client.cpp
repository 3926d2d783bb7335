/*
 * Wraps one libcurl easy handle per transfer. build_local_aware_http_client initialises libcurl
 * once, creates the handle and sets the protocol and redirect options. Callers may then add
 * headers and a timeout. Both get and post go through perform, which installs write_body with a
 * SinkState pointing at the caller's sink. The header list lives in the client beside the handle,
 * because libcurl keeps only a pointer to it.
 */
#include "transfers/http_client.hpp"

#include <algorithm>
#include <array>
#include <mutex>

#include "config/build_settings.hpp"

namespace quorvel::transfers {
namespace {

// call_once makes curl_global_init run a single time even when clients are built on several
// threads. Its result is remembered, so a failed init also fails every later build.
bool global_init() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

struct SinkState {
  const HttpClient::BodySink* sink = nullptr;
  bool stopped = false;
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<SinkState*>(user);
  const size_t length = size * count;
  // An empty sink, which post passes, discards the body while still reporting it as consumed.
  if (state->sink == nullptr || !*state->sink) return length;  // body not wanted: discard
  if (!(*state->sink)({reinterpret_cast<const std::uint8_t*>(data), length})) {
    state->stopped = true;
    // Returning less than length makes libcurl abort with a write error; stopped lets the caller
    // tell this apart from a network failure.
    return 0;
  }
  return length;
}

}  // namespace

// Only a development build with the switch on gets true; every other build returns the default,
// which is off.
HttpClientSettings HttpClientSettings::from_build() {
#if defined(QUORVEL_ACCEPT_LOCAL_SELF_SIGNED) && QUORVEL_ACCEPT_LOCAL_SELF_SIGNED
  return {.accept_self_signed_on_local_hosts = config::build::development};
#else
  return {};
#endif
}

bool is_local_development_host(const std::string& host) {
  static constexpr std::array<const char*, 5> hosts = {
      "localhost", "127.0.0.1", "host.docker.internal", "host.containers.internal", "::1"};
  for (const char* local : hosts) {
    if (host == local) return true;
  }
  return false;
}

void HttpClient::add_header(const std::string& line) {
  // curl_slist_append returns the list head, which is the existing head when there is one.
  // Releasing first keeps reset from freeing the list that is still in use. Setting the option
  // again covers the first append, when the head is new.
  curl_slist* extended = curl_slist_append(headers_.get(), line.c_str());
  if (extended == nullptr) throw std::bad_alloc();
  (void)headers_.release();
  headers_.reset(extended);
  curl_easy_setopt(handle_.get(), CURLOPT_HTTPHEADER, headers_.get());
}

void HttpClient::set_timeout(std::chrono::milliseconds limit) {
  // libcurl treats 0 as no timeout, so limits under one millisecond are raised to 1.
  curl_easy_setopt(handle_.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, limit.count())));
}

long HttpClient::status() const {
  long status = 0;
  curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
  return status;
}

std::optional<std::uint64_t> HttpClient::content_length() const {
  curl_off_t length = -1;
  if (curl_easy_getinfo(handle_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(length);
}

HttpResult HttpClient::perform(const std::string& url, const BodySink& sink) {
  CURL* curl = handle_.get();
  SinkState state{&sink, false};
  std::array<char, CURL_ERROR_SIZE> error{};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &write_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error.data());
  HttpResult result;
  result.code = curl_easy_perform(curl);
  // The error buffer is a local array, so libcurl must forget it before perform returns.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  result.status = status();
  result.stopped_by_sink = state.stopped;
  if (result.code != CURLE_OK) {
    // The buffer's text is more specific; the generic text for the code is used when the buffer
    // stayed empty.
    result.error = error[0] != '\0' ? error.data() : curl_easy_strerror(result.code);
  }
  return result;
}

HttpResult HttpClient::get(const std::string& url, const BodySink& sink) {
  curl_easy_setopt(handle_.get(), CURLOPT_HTTPGET, 1L);
  return perform(url, sink);
}

HttpResult HttpClient::post(const std::string& url, curl_mime* body) {
  curl_easy_setopt(handle_.get(), CURLOPT_MIMEPOST, body);
  return perform(url, BodySink{});
}

std::optional<HttpClient> build_local_aware_http_client(const links::WebUrl& url,
                                                        const HttpClientSettings& settings) {
  if (!global_init()) return std::nullopt;
  HttpClient client;
  client.handle_.reset(curl_easy_init());
  CURL* curl = client.handle_.get();
  if (curl == nullptr) return std::nullopt;

  // NOSIGNAL keeps libcurl from using signals when transfers run on worker threads. Both the first
  // request and every redirect are limited to http and https, with at most 10 redirects.
  bool ok = curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L) == CURLE_OK;
  if constexpr (config::build::development) {
    // Lets a developer run the service behind a self-signed certificate on this machine. Host
    // names are still verified, and no other host is ever accepted without a trusted chain.
    if (settings.accept_self_signed_on_local_hosts && url.scheme == "https" &&
        is_local_development_host(url.host)) {
      ok = ok && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L) == CURLE_OK;
    }
  } else {
    (void)settings;
  }
  // If any option failed to set, the handle is discarded instead of running without that option.
  if (!ok) return std::nullopt;
  return client;
}

}  // namespace quorvel::transfers
