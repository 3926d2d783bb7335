#include "media/ice_servers.hpp"

#include <cctype>

namespace quorvel::media {
namespace {

// host, host:port or [v6]:port; nothing that could change the meaning of the address the
// elements parse (no user part, path or second query).
bool plain_host_port(std::string_view text) {
  if (text.empty()) return false;
  std::string_view host = text;
  std::string_view port;
  if (text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    for (char c : text.substr(1, close - 1)) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    const std::string_view rest = text.substr(close + 1);
    if (rest.empty()) return true;
    if (rest.front() != ':') return false;
    port = rest.substr(1);
    if (port.empty()) return false;
  } else {
    const auto colon = text.rfind(':');
    if (colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
      if (port.empty()) return false;
    }
    if (host.empty()) return false;
    for (char c : host) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
    }
  }
  if (port.size() > 5) return false;
  for (char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return port.empty() || std::stoi(std::string(port)) <= 65535;
}

std::string percent_encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

[[noreturn]] void refuse(const std::string& url) {
  throw VoiceError("unsupported ICE server address: " + url);
}

}  // namespace

ElementIceServers element_ice_servers(const std::vector<IceServer>& servers) {
  ElementIceServers out;
  for (const IceServer& server : servers) {
    for (const std::string& url : server.urls) {
      const auto colon = url.find(':');
      if (colon == std::string::npos) refuse(url);
      const std::string scheme = url.substr(0, colon);
      std::string_view rest = std::string_view(url).substr(colon + 1);
      std::string_view query;
      if (const auto mark = rest.find('?'); mark != std::string_view::npos) {
        query = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
      }
      if (rest.starts_with("//")) rest.remove_prefix(2);
      if (!plain_host_port(rest)) refuse(url);
      if (scheme == "stun" || scheme == "stuns") {
        // The elements take a single STUN server; the first one listed wins.
        if (!out.stun) out.stun = "stun://" + std::string(rest);
        continue;
      }
      if (scheme != "turn" && scheme != "turns") refuse(url);
      if (!server.username || !server.credential || server.username->empty()) {
        throw VoiceError("TURN server " + std::string(rest) + " needs a username and a credential");
      }
      std::string transport;
      if (!query.empty()) {
        if (query != "transport=udp" && query != "transport=tcp") refuse(url);
        transport = "?" + std::string(query);
      }
      out.turn.push_back(scheme + "://" + percent_encode(*server.username) + ":" +
                         percent_encode(*server.credential) + "@" + std::string(rest) + transport);
    }
  }
  return out;
}

}  // namespace quorvel::media
