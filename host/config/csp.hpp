#pragma once
#include <string>
#include <string_view>

namespace quorvel::config {

enum class CspProfile { production, development };

// The content-security policy attached to every HTML document of the asset table.
// `service_domain` is the service's web domain; it and its subdomains are reachable over https
// (and wss for connections).
std::string content_security_policy(CspProfile profile, std::string_view service_domain);

}  // namespace quorvel::config
