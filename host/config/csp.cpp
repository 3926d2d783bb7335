/*
 * Builds the content-security policy as a fixed list of directives joined into one header value.
 * The service domain and its subdomains are https sources for images, media, fonts and
 * connections, and wss sources for connections. The development profile also opens loopback http,
 * https and socket sources, and adds 'unsafe-eval' to scripts.
 */
#include "config/csp.hpp"

#include <utility>
#include <vector>

namespace quorvel::config {
namespace {

struct Directive {
  std::string name;
  std::string sources;
};

// Writes "name sources" pairs separated by "; " with no trailing separator; two directives give "a
// x; b y".
std::string join(const std::vector<Directive>& directives) {
  std::string out;
  for (const auto& d : directives) {
    if (!out.empty()) out += "; ";
    out += d.name;
    out += ' ';
    out += d.sources;
  }
  return out;
}

}  // namespace

std::string content_security_policy(CspProfile profile, std::string_view service_domain) {
  const std::string domain(service_domain);
  const std::string https_service = "https://" + domain + " https://*." + domain;
  const std::string wss_service = "wss://" + domain + " wss://*." + domain;
  // All three development additions hang on this one flag.
  const bool dev = profile == CspProfile::development;
  // The development build talks to the local service and any loopback server.
  const std::string dev_loopback =
      " http://localhost:* http://127.0.0.1:* https://localhost:* https://127.0.0.1:*";
  const std::string dev_sockets =
      " ws://localhost:* ws://127.0.0.1:* wss://localhost:* wss://127.0.0.1:*";

  std::vector<Directive> directives = {
      {"default-src", "'self' asset: data: blob:"},
      {"base-uri", "'self'"},
      {"form-action", "'self'"},
      {"object-src", "'none'"},
      {"frame-ancestors", "'none'"},
      {"img-src", "'self' asset: data: blob: " + https_service + (dev ? dev_loopback : "")},
      {"media-src", "'self' asset: data: blob: " + https_service + (dev ? dev_loopback : "")},
      {"font-src", "'self' data: " + https_service + (dev ? dev_loopback : "")},
      {"style-src", "'self' 'unsafe-inline'"},
      {"script-src", std::string("'self' 'wasm-unsafe-eval'") + (dev ? " 'unsafe-eval'" : "")},
      {"worker-src", "'self' blob:"},
      {"connect-src", "'self' ipc: http://ipc.localhost https://ipc.localhost " + https_service +
                          " " + wss_service + (dev ? dev_loopback + dev_sockets : "")},
  };
  return join(directives);
}

}  // namespace quorvel::config
