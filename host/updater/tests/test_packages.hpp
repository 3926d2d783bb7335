#pragma once
// Test material made on the spot: minisign key pairs and signatures made by Debian's minisign
// tool (the same tool a release is signed with; its secret keys live only in a temporary folder)
// and gzip tar packages.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "loopback_server.hpp"

namespace quorvel::updater::testing {

struct SignatureOptions {
  // minisign signs a BLAKE2b hash of the file by default; `legacy` (-l) signs the file itself.
  bool legacy = false;
  std::string trusted_comment = "timestamp:1765800000\tfile:quorvel-linux-x86_64.tar.gz";
};

// A key pair from `minisign -G -W` (no password) in a temporary folder removed with it.
class MinisignKeys {
 public:
  MinisignKeys();

  // The base64 text of the public-key file, as the update settings hold it.
  const std::string& public_key_setting() const { return public_key_setting_; }
  // The raw key line of the public-key file: "Ed", the key id and the Ed25519 key.
  std::string public_key_bytes() const;

  // The base64 text of the signature file that `minisign -S` writes for `data`.
  std::string sign(std::span<const std::uint8_t> data, const SignatureOptions& options = {}) const;

 private:
  quorvel::testing::TempDir folder_;
  std::string public_key_setting_;
};

// The key pair shared by a test program's cases (made once: each key costs a process).
const MinisignKeys& release_keys();

// Tampered copies of a signature (base64 of the file) that minisign itself never writes: the
// trusted comment line replaced after signing, or the key id swapped for another key's.
std::string with_trusted_comment(const std::string& signature, const std::string& comment);
std::string with_key_id_of(const std::string& signature, const MinisignKeys& keys);

std::string base64(std::string_view bytes);
std::string unbase64(std::string_view text);

struct Entry {
  enum class Kind { file, directory, symlink, hardlink, fifo, char_device };
  std::string path;
  Kind kind = Kind::file;
  std::string content;
  std::string link;  // target of a symlink or hardlink
  int mode = 0644;
};

std::vector<std::uint8_t> make_tar_gz(const std::vector<Entry>& entries);

// Every file, folder and link under `root` with its type, mode and contents, for comparing a
// folder before and after.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root);

}  // namespace quorvel::updater::testing
