#pragma once
#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "links/web_url.hpp"

namespace quorvel::transfers {

struct HttpClientSettings {
  // Accept a self-signed server certificate when an https URL names one of the local
  // development hosts. Off by default; ignored by release builds, which never carry it.
  bool accept_self_signed_on_local_hosts = false;

  // The build's default (the QUORVEL_ACCEPT_LOCAL_SELF_SIGNED switch of a development build).
  static HttpClientSettings from_build();
};

// True for the five hosts a developer runs the service on.
bool is_local_development_host(const std::string& host);

// How one transfer ended.
struct HttpResult {
  CURLcode code = CURLE_OK;
  long status = 0;  // the final response's status, 0 when none arrived
  bool stopped_by_sink = false;
  std::string error;  // libcurl's description when code is not CURLE_OK

  bool transport_ok() const { return code == CURLE_OK; }
  bool success_status() const { return status >= 200 && status <= 299; }
};

// One HTTP transfer on its own libcurl handle. Redirects are followed (http and https only);
// certificates and host names are verified unless the settings say otherwise for a local host.
class HttpClient {
 public:
  // Receives the body chunk by chunk; returning false stops the transfer.
  using BodySink = std::function<bool(std::span<const std::uint8_t>)>;

  void add_header(const std::string& line);
  void set_timeout(std::chrono::milliseconds limit);

  // The response currently being received: its status and declared length.
  long status() const;
  std::optional<std::uint64_t> content_length() const;

  HttpResult get(const std::string& url, const BodySink& sink);
  // POSTs a multipart body built on this client's handle (see `handle`).
  HttpResult post(const std::string& url, curl_mime* body);

  CURL* handle() const { return handle_.get(); }

 private:
  friend std::optional<HttpClient> build_local_aware_http_client(const links::WebUrl&,
                                                                 const HttpClientSettings&);
  HttpClient() = default;
  HttpResult perform(const std::string& url, const BodySink& sink);

  struct HandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };
  struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  };
  std::unique_ptr<CURL, HandleDeleter> handle_;
  std::unique_ptr<curl_slist, ListDeleter> headers_;
};

// The client for one transfer to `url`, or nothing when it cannot be created.
std::optional<HttpClient> build_local_aware_http_client(const links::WebUrl& url,
                                                        const HttpClientSettings& settings);

}  // namespace quorvel::transfers
