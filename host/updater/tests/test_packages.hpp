#pragma once
// Test material made on the spot: minisign keys and signatures (written in minisign's file
// formats with libsodium; no private key is kept anywhere) and gzip tar packages.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace quorvel::updater::testing {

struct SigningKey {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 32> public_key{};
  std::array<std::uint8_t, 64> secret_key{};

  // The base64 text of the minisign public-key file, as the update settings hold it.
  std::string public_key_setting() const;
};

SigningKey make_signing_key();

struct SignatureOptions {
  bool prehashed = true;
  std::string trusted_comment = "timestamp:1765800000\tfile:quorvel-linux-x86_64.tar.gz";
  // Signs this comment's global signature but writes `trusted_comment` into the file.
  std::string globally_signed_comment;
};

// The base64 text of a minisign signature file for `data`.
std::string sign(const SigningKey& key, std::span<const std::uint8_t> data, const SignatureOptions& options = {});

std::string base64(std::string_view bytes);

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
