/*
 * Turns the argument list into a Command: service settings, the restrict-account subcommand, or
 * help text. Flags walks the arguments after the program name and any subcommand word. It splits
 * "--flag=value" so each parser can take the value inline or as the next argument, while
 * parse_number bounds every numeric flag. Bad input throws std::invalid_argument with a message
 * meant for the user. The data folder falls back to default_data_dir only after all flags are
 * read, so --data-dir anywhere on the line avoids the HOME lookup.
 */
#include "settings.hpp"

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace quorvel {

namespace {

std::int64_t parse_number(const std::string& flag, const std::string& value, std::int64_t min, std::int64_t max) {
  std::int64_t number = 0;
  // from_chars accepts a leading minus but no plus or spaces, and the end check rejects trailing
  // text: "80x" and "" fail, and "-1" fails the range check for --port.
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec != std::errc() || end != value.data() + value.size() || number < min || number > max) {
    throw std::invalid_argument(flag + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                                ", not '" + value + "'");
  }
  return number;
}

// Walks "--flag value" and "--flag=value" pairs.
class Flags {
 public:
  // Holds a reference to args, so the vector must outlive the Flags.
  Flags(const std::vector<std::string>& args, std::size_t start) : args_(args), index_(start) {}

  bool next(std::string& flag) {
    if (index_ >= args_.size()) return false;
    flag = args_[index_++];
    // Cleared on every flag so an inline value never carries over to the next one.
    pending_.reset();
    if (!flag.starts_with("--")) throw std::invalid_argument("unexpected argument '" + flag + "'");
    // Splits at the first '=', so "--reason=a=b" gives flag --reason and value "a=b"; "--reason="
    // keeps an empty value.
    if (auto eq = flag.find('='); eq != std::string::npos) {
      pending_ = flag.substr(eq + 1);
      flag.resize(eq);
    }
    return true;
  }

  std::string value(const std::string& flag) {
    // An inline value is taken once and cleared; otherwise the next argument is consumed even if
    // it starts with --, so "--user --lift" makes "--lift" the user.
    if (pending_) return *std::exchange(pending_, std::nullopt);
    if (index_ >= args_.size()) throw std::invalid_argument(flag + " needs a value");
    return args_[index_++];
  }

  void no_value(const std::string& flag) {
    // Only the inline form can carry a stray value; "--lift x" instead fails as an unexpected
    // argument on the following call to next.
    if (pending_) throw std::invalid_argument(flag + " takes no value");
  }

 private:
  const std::vector<std::string>& args_;
  std::size_t index_;
  std::optional<std::string> pending_;
};

Command parse_restrict(const std::vector<std::string>& args) {
  RestrictAccountCommand command;
  bool data_dir_given = false;
  // Starts at 2 to skip the program name and the subcommand word.
  Flags flags(args, 2);
  std::string flag;
  while (flags.next(flag)) {
    // Flags may come in any order and a repeated value flag keeps its last value; --help returns
    // at once, before the --user check.
    if (flag == "--data-dir") { command.data_dir = flags.value(flag); data_dir_given = true; }
    else if (flag == "--user") command.user = flags.value(flag);
    else if (flag == "--reason") command.reason = flags.value(flag);
    else if (flag == "--lift") { flags.no_value(flag); command.lift = true; }
    else if (flag == "--help") return HelpCommand{usage()};
    else throw std::invalid_argument("unknown flag " + flag + " for restrict-account");
  }
  if (command.user.empty()) throw std::invalid_argument("restrict-account needs --user USERNAME|EMAIL|ID");
  if (!data_dir_given) command.data_dir = default_data_dir();
  return command;
}

}  // namespace

std::filesystem::path default_data_dir() {
  // XDG_DATA_HOME counts only when absolute, as the XDG base directory rules require; a relative
  // or empty value falls back to HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg) / "quorvel-service";
  const char* home = std::getenv("HOME");
  // Thrown as invalid_argument so main reports it like a bad flag, with exit status 2.
  if (!home || !*home) throw std::invalid_argument("HOME is not set: give --data-dir");
  return std::filesystem::path(home) / ".local/share/quorvel-service";
}

std::string usage() {
  return R"(usage: quorvel-service [flags]
       quorvel-service restrict-account --user USERNAME|EMAIL|ID [--reason TEXT] [--lift] [--data-dir DIR]

  --listen ADDRESS           address to listen on (default 127.0.0.1)
  --port PORT                port; 0 picks a free one (default 47615)
  --data-dir DIR             database and signing key (default $XDG_DATA_HOME/quorvel-service)
  --web-root DIR             serve the built interface from DIR at /
  --allow-origin ORIGIN      allow cross-origin API calls from ORIGIN (repeatable;
                             quorvel-app://localhost is always allowed)
  --access-token-ttl SEC     access token lifetime (default 900)
  --refresh-token-ttl SEC    refresh token lifetime (default 2592000)
  --handoff-code-ttl SEC     handoff code lifetime (default 120)
  --signing-key-file FILE    token signing key (base64); default DIR/signing-key, created if missing
  --legal-documents FILE     legal catalog replacing the built-in one
  --release-dir DIR          desktop releases for /downloads/desktop (latest.json and its
                             packages; created if missing; no release without it)
  --max-body-bytes N         request body limit (default 1048576)
  --read-timeout SEC         time allowed to read one request (default 30)
  --threads N                worker threads (default 4)
  --livekit-url URL          LiveKit server for voice (ws://HOST:PORT or wss://...);
                             without it voice joins answer 503 voice.unavailable
  --livekit-keys FILE        LiveKit API key and secret, one line "KEY: SECRET" (mode 0600)
  --ice-servers FILE         JSON list of ICE servers handed to voice clients (default none)
  --livekit-reconcile SEC    how often voice occupancy is checked against LiveKit (default 60)

On start the service prints "listening on http://ADDRESS:PORT" on standard output.
)";
}

Command parse_command_line(const std::vector<std::string>& args) {
  // restrict-account is recognized only as the first argument; anywhere else it is an unexpected
  // argument.
  if (args.size() > 1 && args[1] == "restrict-account") return parse_restrict(args);
  ServiceSettings settings;
  bool data_dir_given = false;
  Flags flags(args, 1);
  std::string flag;
  while (flags.next(flag)) {
    if (flag == "--help") return HelpCommand{usage()};
    // Numeric flags are range-checked by parse_number before the casts, so the casts cannot wrap:
    // --port takes 0 to 65535 and --threads 1 to 64.
    if (flag == "--listen") settings.listen_address = flags.value(flag);
    else if (flag == "--port") settings.port = static_cast<unsigned short>(parse_number(flag, flags.value(flag), 0, 65535));
    else if (flag == "--data-dir") { settings.data_dir = flags.value(flag); data_dir_given = true; }
    else if (flag == "--web-root") settings.web_root = flags.value(flag);
    else if (flag == "--allow-origin") {
      auto origin = flags.value(flag);
      if (origin.empty() || origin == "*" || origin.back() == '/') {
        throw std::invalid_argument("--allow-origin needs one exact origin such as http://localhost:5173, not '" + origin + "'");
      }
      settings.allowed_origins.push_back(origin);
    }
    else if (flag == "--access-token-ttl") settings.lifetimes.access_token = std::chrono::seconds(parse_number(flag, flags.value(flag), 1, 86400 * 365));
    else if (flag == "--refresh-token-ttl") settings.lifetimes.refresh_token = std::chrono::seconds(parse_number(flag, flags.value(flag), 1, 86400 * 3650));
    else if (flag == "--handoff-code-ttl") settings.lifetimes.handoff_code = std::chrono::seconds(parse_number(flag, flags.value(flag), 1, 86400));
    else if (flag == "--signing-key-file") settings.signing_key_file = flags.value(flag);
    else if (flag == "--legal-documents") settings.legal_documents_file = flags.value(flag);
    else if (flag == "--release-dir") settings.release_dir = flags.value(flag);
    else if (flag == "--max-body-bytes") settings.max_body_bytes = static_cast<std::size_t>(parse_number(flag, flags.value(flag), 1024, std::int64_t(1) << 32));
    else if (flag == "--read-timeout") settings.read_timeout = std::chrono::seconds(parse_number(flag, flags.value(flag), 1, 3600));
    else if (flag == "--threads") settings.threads = static_cast<int>(parse_number(flag, flags.value(flag), 1, 64));
    else if (flag == "--livekit-url") {
      auto url = flags.value(flag);
      // Only the scheme prefix is checked here.
      if (!url.starts_with("ws://") && !url.starts_with("wss://")) {
        throw std::invalid_argument("--livekit-url needs a ws:// or wss:// address, not '" + url + "'");
      }
      settings.livekit_url = url;
    }
    else if (flag == "--livekit-keys") settings.livekit_keys_file = flags.value(flag);
    else if (flag == "--ice-servers") settings.ice_servers_file = flags.value(flag);
    else if (flag == "--livekit-reconcile") settings.livekit_reconcile_interval = std::chrono::seconds(parse_number(flag, flags.value(flag), 1, 86400));
    else throw std::invalid_argument("unknown flag " + flag + " (see --help)");
  }
  // Both or neither: a URL without keys, or keys without a URL, is refused, since the constructor
  // reads the keys file whenever a URL is set.
  if (settings.livekit_url.has_value() != settings.livekit_keys_file.has_value()) {
    throw std::invalid_argument("--livekit-url and --livekit-keys go together");
  }
  if (!data_dir_given) settings.data_dir = default_data_dir();
  return settings;
}

}  // namespace quorvel
