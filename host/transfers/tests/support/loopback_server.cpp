/*
 * Runs a Python loopback HTTP or HTTPS server as a child process, tells it what to answer through
 * a JSON file in a private temporary folder, and reads back the requests it logged there. The
 * constructor spawns the script with its stdout piped back and takes the first line the child
 * prints as the port. After that, `route` rewrites `routes.json` each time it is called, and
 * `requests` parses `requests.jsonl`, where bodies and part data are base64 text. The same `spawn`
 * and `wait_for` helpers back `run_program` and certificate creation.
 */
#include "loopback_server.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Passed to posix_spawnp so each child inherits the test process's environment.
extern char** environ;

namespace quorvel::testing {
namespace {

// Collects 6 bits per alphabet character and emits a byte whenever at least 8 are buffered.
// Characters outside the alphabet, including '=' padding and line breaks, are skipped, and
// leftover bits at the end are dropped. Example: for "TWE=", T=19 and W=22 give 12 bits and emit
// 77 ('M'); E=4 brings it to 10 bits and emits 97 ('a'); '=' is ignored, so the result is "Ma".
std::string base64_decode(const std::string& text) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (const char c : text) {
    const auto index = alphabet.find(c);
    if (index == std::string::npos) continue;
    buffer = (buffer << 6) | static_cast<unsigned>(index);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

// Each item must be a two-element array of strings [name, value]; order and repeated names are
// kept, and a non-string throws from get.
std::vector<std::pair<std::string, std::string>> pairs(const nlohmann::json& list) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& item : list) out.emplace_back(item[0].get<std::string>(), item[1].get<std::string>());
  return out;
}

// Lowercases byte by byte, so only ASCII letters change; used for case-insensitive header lookup.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// argv points into the strings of `args`, which stay alive for the whole call. posix_spawnp
// searches PATH for args[0]. The function returns the child's pid and throws if the start fails.
pid_t spawn(const std::vector<std::string>& args, int stdout_fd) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A negative descriptor leaves the child with the parent's stdout; otherwise the given
  // descriptor becomes the child's stdout.
  if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start " + args[0]);
  return pid;
}

// Retries waitpid when a signal interrupts it. Returns the exit code, or -1 when the wait fails or
// the child ended without exiting normally, for example when it was killed by a signal.
int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// mkdtemp replaces the XXXXXX in place inside the string's buffer and creates the folder, so
// `pattern` holds the real path afterwards.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// The error_code overload keeps the destructor from throwing when removal fails.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Header names compare case-insensitively, and the first match wins when a name repeats.
std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (lower(key) == lower(name)) return value;
  }
  return std::nullopt;
}

LoopbackServer::LoopbackServer(std::string host, std::optional<Tls> tls)
    : host_(std::move(host)), tls_(tls.has_value()) {
  // The child writes its port as the first line of its stdout into this pipe.
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> args = {"/usr/bin/python3", QUORVEL_LOOPBACK_SERVER,
                                   "--state", state_.path().string(), "--host", host_};
  if (tls) {
    args.insert(args.end(), {"--cert", tls->cert.string(), "--key", tls->key.string()});
  }
  // If the spawn fails, both pipe ends are closed before the exception is rethrown.
  try {
    pid_ = spawn(args, pipe_fds[1]);
  } catch (...) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    throw;
  }
  // The parent closes its write end so that `read` sees end-of-file if the child exits without
  // printing; a write end left open would make the read block forever.
  close(pipe_fds[1]);
  std::string line;
  char c = 0;
  while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') line += c;
  close(pipe_fds[0]);
  // atoi gives 0 for an empty or non-numeric line, which counts as a failed start. Because the
  // constructor then throws, the destructor never runs, so the child is stopped and reaped here.
  // `state_` is still removed as an already-built member.
  port_ = std::atoi(line.c_str());
  if (port_ <= 0) {
    kill(pid_, SIGTERM);
    wait_for(pid_);
    throw std::runtime_error("the loopback server did not start");
  }
}

// Sends SIGTERM and reaps the child so it does not linger after the test.
LoopbackServer::~LoopbackServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    wait_for(pid_);
  }
}

std::string LoopbackServer::url(const std::string& path, const std::string& authority_host) const {
  std::string host = authority_host.empty() ? host_ : authority_host;
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return std::string(tls_ ? "https" : "http") + "://" + host + ":" + std::to_string(port_) + path;
}

// Each call replaces any earlier entry for the same path, then rewrites the whole route table.
void LoopbackServer::route(const std::string& path, const Route& route) {
  nlohmann::json entry = {{"status", route.status}, {"body", route.body},
                          {"hang", route.hang}, {"chunked", route.chunked}};
  if (route.bytes) {
    // The body file is named from the number of routes before this entry is added; the first route
    // gives "body-0".
    const std::string file = "body-" + std::to_string(routes_.size());
    std::ofstream(state_.path() / file, std::ios::binary)
        .write(reinterpret_cast<const char*>(route.bytes->data()), static_cast<std::streamsize>(route.bytes->size()));
    entry["body_file"] = file;
  }
  if (route.declared_length) entry["declared_length"] = *route.declared_length;
  nlohmann::json headers = nlohmann::json::object();
  for (const auto& [name, value] : route.headers) headers[name] = value;
  entry["headers"] = headers;
  routes_[path] = entry;
  // The table is written under a temporary name and then renamed, so the server never reads a
  // half-written routes.json.
  const auto temp = state_.path() / "routes.json.new";
  std::ofstream(temp) << routes_.dump();
  std::filesystem::rename(temp, state_.path() / "routes.json");
}

// Each line of the log is one JSON record, and a missing log yields an empty result. A malformed
// line throws from parse.
std::vector<RecordedRequest> LoopbackServer::requests() const {
  std::vector<RecordedRequest> out;
  std::ifstream log(state_.path() / "requests.jsonl");
  std::string line;
  while (std::getline(log, line)) {
    const auto record = nlohmann::json::parse(line);
    RecordedRequest request;
    request.method = record["method"];
    request.path = record["path"];
    request.headers = pairs(record["headers"]);
    request.body = base64_decode(record["body"]);
    // A name that is not a string becomes "", and a filename or content type that is not a string
    // stays unset.
    if (record.contains("parts")) {
      for (const auto& p : record["parts"]) {
        RecordedPart part;
        part.name = p["name"].is_string() ? p["name"].get<std::string>() : "";
        if (p["filename"].is_string()) part.filename = p["filename"].get<std::string>();
        if (p["content_type"].is_string()) part.content_type = p["content_type"].get<std::string>();
        part.headers = pairs(p["headers"]);
        part.data = base64_decode(p["data"]);
        request.parts.push_back(std::move(part));
      }
    }
    out.push_back(std::move(request));
  }
  return out;
}

// Asks openssl for an unencrypted P-256 key and a one-day self-signed certificate whose
// subjectAltName lists localhost and the loopback addresses. Any non-zero status, including -1
// from `wait_for`, throws.
LoopbackServer::Tls make_self_signed_certificate(const std::filesystem::path& folder) {
  LoopbackServer::Tls tls{folder / "cert.pem", folder / "key.pem"};
  const int status = run_program(
      {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
       "-nodes", "-days", "1", "-subj", "/CN=localhost", "-keyout", tls.key.string(), "-out",
       tls.cert.string(), "-addext",
       "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:127.0.0.2,IP:::1"});
  if (status != 0) throw std::runtime_error("openssl could not make a certificate");
  return tls;
}

// Blocks until the program ends. It uses no shell, so arguments reach the program exactly as
// given, and its stdout is inherited.
int run_program(const std::vector<std::string>& argv) { return wait_for(spawn(argv, -1)); }

}  // namespace quorvel::testing
