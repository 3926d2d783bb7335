#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvel::testing {

// A temporary folder removed with everything in it at scope exit.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Route {
  int status = 200;
  std::string body;
  std::optional<std::vector<std::uint8_t>> bytes;  // served instead of `body`
  std::vector<std::pair<std::string, std::string>> headers;
  bool hang = false;      // never answer
  bool chunked = false;   // no Content-Length: chunked transfer coding
  std::optional<std::size_t> declared_length;  // a Content-Length that lies (truncated body)
};

struct RecordedPart {
  std::string name;
  std::optional<std::string> filename;
  std::optional<std::string> content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string data;
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::vector<RecordedPart> parts;
  std::optional<std::string> header(const std::string& name) const;
};

// The Python loopback server of this folder as a child process, stopped and reaped at scope
// exit. With a certificate it speaks https.
class LoopbackServer {
 public:
  struct Tls {
    std::filesystem::path cert;
    std::filesystem::path key;
  };
  explicit LoopbackServer(std::string host = "127.0.0.1", std::optional<Tls> tls = std::nullopt);
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;
  ~LoopbackServer();

  int port() const { return port_; }
  // `http://127.0.0.1:<port><path>`, or with `authority_host` in place of the bound host.
  std::string url(const std::string& path, const std::string& authority_host = "") const;
  void route(const std::string& path, const Route& route);
  std::vector<RecordedRequest> requests() const;

 private:
  TempDir state_;
  std::string host_;
  bool tls_ = false;
  pid_t pid_ = -1;
  int port_ = 0;
  nlohmann::json routes_ = nlohmann::json::object();
};

// A self-signed certificate for localhost, 127.0.0.1, 127.0.0.2 and ::1, made with the
// openssl tool into `folder`.
LoopbackServer::Tls make_self_signed_certificate(const std::filesystem::path& folder);

// Runs a program (no shell) and returns its exit status.
int run_program(const std::vector<std::string>& argv);

}  // namespace quorvel::testing
