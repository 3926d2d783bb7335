/*
 * Reads LiveKit settings from files at start-up and reports every problem as std::runtime_error
 * naming the file. The key file must be private, and its first non-comment line gives key and
 * secret; the ICE server list is checked entry by entry and rebuilt from its allowed members only.
 * livekit_http_url derives the HTTP API address from the client WebSocket URL.
 */
#include "domain/voice/livekit_config.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>


namespace quorvel::domain::voice {

namespace {

constexpr std::size_t kMinimumSecretLength = 32;

std::string read_text(const std::filesystem::path& file, const char* what) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read the ") + what + " file " + file.string());
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string trimmed(std::string_view text) {
  // Strips spaces, tabs and CR, so files with CRLF line ends read the same; getline has already
  // removed '\n'.
  auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  auto end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace

std::pair<std::string, std::string> read_livekit_keys(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) throw std::runtime_error("cannot read the LiveKit keys file " + file.string());
  // 077 covers every group and other permission bit, even execute: mode 600 passes, 640 or 644
  // fails.
  if ((info.st_mode & 077) != 0) {
    throw std::runtime_error("the LiveKit keys file " + file.string() +
                             " is readable by group or others; make it private with chmod 600");
  }
  std::istringstream lines(read_text(file, "LiveKit keys"));
  std::string line;
  // Blank lines and '#' lines are skipped; the first remaining line decides, and later lines are
  // never read.
  while (std::getline(lines, line)) {
    auto text = trimmed(line);
    if (text.empty() || text.front() == '#') continue;
    // Split at the first colon, so the secret may hold colons; " k : s " gives "k" and "s".
    auto colon = text.find(':');
    auto key = colon == std::string::npos ? std::string() : trimmed(std::string_view(text).substr(0, colon));
    auto secret = colon == std::string::npos ? std::string() : trimmed(std::string_view(text).substr(colon + 1));
    if (key.empty() || secret.empty()) {
      throw std::runtime_error("the LiveKit keys file " + file.string() + " must hold one line \"KEY: SECRET\"");
    }
    if (secret.size() < kMinimumSecretLength) {
      throw std::runtime_error("the LiveKit secret in " + file.string() + " is shorter than 32 characters");
    }
    return {key, secret};
  }
  throw std::runtime_error("the LiveKit keys file " + file.string() + " holds no \"KEY: SECRET\" line");
}

nlohmann::json read_ice_servers(const std::filesystem::path& file) {
  // Non-throwing parse: bad JSON gives a discarded value, which fails the is_array check below.
  auto list = nlohmann::json::parse(read_text(file, "ICE servers"), nullptr, false);
  auto bad = [&file](const std::string& why) {
    return std::runtime_error("the ICE servers file " + file.string() + " " + why);
  };
  if (!list.is_array()) throw bad("must hold a JSON list of {urls, username?, credential?}");
  auto answer = nlohmann::json::array();
  for (const auto& entry : list) {
    if (!entry.is_object() || !entry.contains("urls")) throw bad("has an entry without urls");
    // A single string becomes a one-element list, so every answered entry holds urls as a list.
    auto urls = entry["urls"].is_string() ? nlohmann::json::array({entry["urls"]}) : entry["urls"];
    if (!urls.is_array() || urls.empty()) throw bad("has an entry whose urls is not a list of addresses");
    for (const auto& url : urls) {
      if (!url.is_string() || !(url.get<std::string>().starts_with("stun:") || url.get<std::string>().starts_with("turn:") ||
                                url.get<std::string>().starts_with("turns:"))) {
        throw bad("has an address that is not stun:, turn: or turns:");
      }
    }
    nlohmann::json server{{"urls", urls}};
    // Only username and credential are copied across; any other member of the entry is dropped.
    for (const char* member : {"username", "credential"}) {
      if (!entry.contains(member)) continue;
      if (!entry[member].is_string()) throw bad(std::string("has a ") + member + " that is not text");
      server[member] = entry[member];
    }
    answer.push_back(std::move(server));
  }
  return answer;
}

std::string livekit_http_url(const std::string& ws_url) {
  std::string url = ws_url.starts_with("wss://") ? "https://" + ws_url.substr(6)
                    : ws_url.starts_with("ws://") ? "http://" + ws_url.substr(5)
                                                  : ws_url;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace quorvel::domain::voice
